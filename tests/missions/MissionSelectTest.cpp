// The mission selection: its pages are built across frames from the
// catalogue, one page per six missions with a dot each; the buttons carry
// the mission's number, name, type colour and stars; the ring follows the
// page in view; paging wraps, swiping centres the nearest page, and every
// opening returns each mode to its remembered page, also while paused.
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "content/missions/MissionScreens.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "missions/LevelButtonHandler.h"
#include "missions/LevelPageRef.h"
#include "missions/LevelSelectPageHandler.h"

namespace missions_test {
namespace {

const engine::Color kLit{1.0f, 0.92156863f, 0.015686275f, 1.0f};
const engine::Color kUnlit{0.0f, 0.0f, 0.0f, 1.0f};

class MissionSelect : public MissionFixture {
 protected:
  MissionSelect() {
    // Mode 0 with 13 missions, mode 1 with 30 (its fifth page is not open yet).
    missions->Modes[0].Missions.assign(13, MakeMission(Types::Escort));
    auto& patrol = missions->Modes[1].Missions;
    while (patrol.size() < 30) patrol.push_back(MakeMission(static_cast<Types>(patrol.size() % 6)));
    saves->LoadData();
    content::MissionScreens::Build(world(), *missions, *screens);
    pager = screens->LevelSelectHandler;
    screens->GenerateMissionSelect();
  }
  // Until the last mode's ring is made, then the frame that fills the buttons in.
  bool Built() {
    const bool made = StepUntil(
        [&] { return screens->GeneratedModeData.size() == 2 && screens->GeneratedModeData[1].PaginationIndicator; }, 200);
    Step();
    return made;
  }
  void Open(int mode) {
    screens->SetMissionMode(mode);
    screens->ScreenObj[static_cast<size_t>(ScreenType::MissionSelect)]->SetActive(true);
  }
  LevelButtonData& Button(int mode, int page, int k) {
    return screens->GeneratedModeData[static_cast<size_t>(mode)].LevelPages[static_cast<size_t>(page)]->LevelButtons[static_cast<size_t>(k)];
  }
  LevelSelectPageHandler* pager = nullptr;
};

TEST_F(MissionSelect, PagesAndDotsAreBuiltAcrossFrames) {
  ASSERT_EQ(screens->GeneratedModeData.size(), 1u);
  EXPECT_TRUE(screens->GeneratedModeData[0].LevelPages.empty()) << "the first frame only makes the mode";
  int frames = 0;
  while (screens->GeneratedModeData.size() < 2 || !screens->GeneratedModeData[1].PaginationIndicator) {
    Step();
    ASSERT_LT(++frames, 200);
  }
  EXPECT_GT(frames, 10);
  EXPECT_EQ(screens->GeneratedModeData[0].LevelPages.size(), 3u);
  EXPECT_EQ(screens->GeneratedModeData[1].LevelPages.size(), 5u);
  EXPECT_EQ(pager->PageCentering.size(), 2u);
}

TEST_F(MissionSelect, DotsSitEvenlyRoundTheCentreAndKeepTheirWidth) {
  missions->Modes[1].Missions.resize(24);
  saves->LoadData();
  ASSERT_TRUE(Built());
  const auto& dots = screens->GeneratedModeData[1].PaginationDots;
  ASSERT_EQ(dots.size(), 4u);
  const float offsets[] = {-38, -12, 12, 38};
  for (size_t b = 0; b < 4; ++b) {
    const engine::Sprite* dot = dots[b];
    EXPECT_FLOAT_EQ(dot->Anchor(engine::UiSide::Left).relative, 0.5f);
    EXPECT_FLOAT_EQ(dot->Anchor(engine::UiSide::Left).absolute, offsets[b] - 6);
    EXPECT_FLOAT_EQ(dot->Anchor(engine::UiSide::Right).absolute, offsets[b] + 6);
    EXPECT_FLOAT_EQ(dot->Anchor(engine::UiSide::Bottom).relative, 0.3599997f);
  }
  Open(1);
  Step(2);
  EXPECT_NEAR(dots[1]->WorldRect().Width(), 12.0f, 0.01f);
  EXPECT_NEAR(dots[1]->WorldRect().Center().x - dots[0]->WorldRect().Center().x, 26.0f, 0.01f);
}

TEST_F(MissionSelect, ButtonsShowNumberNameColourAndStarsAndHideWithoutAMission) {
  ASSERT_TRUE(Built());
  LevelButtonData& seventh = Button(1, 1, 0);
  EXPECT_EQ(seventh.MissionID->Text(), "[b]Mission 7[/b]");
  EXPECT_EQ(seventh.MissionName->Text(), missions->GetMissionData(1, 6)->MissionName);
  EXPECT_EQ(seventh.ColouredBackground->GetColor(), missions->GetMissionColour(1, 6));
  EXPECT_EQ(seventh.ButtonHandler->ModeId, 1);
  EXPECT_EQ(seventh.ButtonHandler->MissionId, 6);
  EXPECT_EQ(seventh.Star1->GetColor(), kUnlit);
  // A better rating refreshes the stars without rebuilding the buttons.
  missions->SetStarRating(1, 6, 2, false);
  EXPECT_EQ(seventh.Star1->GetColor(), kLit);
  EXPECT_EQ(seventh.Star2->GetColor(), kLit);
  EXPECT_EQ(seventh.Star3->GetColor(), kUnlit);
  // 13 missions: the third page shows one button.
  EXPECT_TRUE(Button(0, 2, 0).Container->ActiveSelf());
  for (int k = 1; k < 6; ++k) EXPECT_FALSE(Button(0, 2, k).Container->ActiveSelf()) << k;
  // Pages after the fourth are covered.
  const auto& pages = screens->GeneratedModeData[1].LevelPages;
  EXPECT_FALSE(pages[3]->LockedOverlay->ActiveSelf());
  EXPECT_TRUE(pages[4]->LockedOverlay->ActiveSelf());
  EXPECT_EQ(pages[4]->LockedMessage->Text().rfind("[FFFF00]MISSIONS COMING SOON![-]\n", 0), 0u);
}

TEST_F(MissionSelect, OnlyTheChosenModesPagesAreShown) {
  ASSERT_TRUE(Built());
  screens->SetMissionMode(0);
  EXPECT_EQ(missions->ActiveModeId, 0);
  EXPECT_TRUE(screens->GeneratedModeData[0].ModeContainer->ActiveSelf());
  EXPECT_FALSE(screens->GeneratedModeData[1].ModeContainer->ActiveSelf());
  EXPECT_FALSE(screens->GeneratedModeData[1].PaginationContainer->ActiveSelf());
}

TEST_F(MissionSelect, OpeningWhilePausedReturnsToTheRememberedPageAndTheRingFollows) {
  ASSERT_TRUE(Built());
  saves->PlayerModes[1].LastViewedPage = 2;
  world().time().timeScale = 0.0f;  // opened from the pause menu: no physics step comes
  Open(1);
  Step(3);
  EXPECT_EQ(pager->ActiveMode, 1);
  EXPECT_EQ(pager->ActivePage, 2);
  const ModeStorage& mode = screens->GeneratedModeData[1];
  EXPECT_EQ(mode.PaginationIndicator->Anchor(engine::UiSide::Left).target.Get(), mode.PaginationDots[2]);
  EXPECT_FLOAT_EQ(mode.PaginationIndicator->Anchor(engine::UiSide::Left).relative, -0.571f);
}

TEST_F(MissionSelect, PagingWrapsAroundAndIsRemembered) {
  ASSERT_TRUE(Built());
  Open(1);
  Step(3);
  ASSERT_EQ(pager->ActivePage, 0);
  pager->PrevPage();
  EXPECT_EQ(pager->ActivePage, 4);
  pager->NextPage();
  EXPECT_EQ(pager->ActivePage, 0);
  pager->NextPage();
  EXPECT_EQ(pager->ActivePage, 1);
  EXPECT_EQ(saves->PlayerModes[1].LastViewedPage, 1);
  // A page the mode does not have (a save from a longer catalogue) shows the last.
  pager->JumpToPage(1, 40, false);
  EXPECT_EQ(pager->ActivePage, 4);
  pager->JumpToPage(7, 0, false);  // no such mode: nothing
  EXPECT_EQ(pager->ActivePage, 4);
}

TEST_F(MissionSelect, SwipingCentresTheNextPage) {
  ASSERT_TRUE(Built());
  Open(1);
  Step(3);
  ASSERT_TRUE(ui->DragWidget("Background", {-700, 0}, 10));
  EXPECT_EQ(pager->ActivePage, 1);
  ASSERT_TRUE(StepUntil([&] { return !pager->PageCentering[1]->IsSpringing(); }, 600));
  EXPECT_EQ(pager->ActivePage, 1);
}

}  // namespace
}  // namespace missions_test
