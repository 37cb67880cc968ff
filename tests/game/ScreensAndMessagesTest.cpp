// The screen queue and stack, the popup, the in-game message queue, the HUD
// labels, the controller highlight and the world helpers, on the real main
// scene (or a small scene where that shows the rule better).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Layers.h"
#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "game/GameFlowFixture.h"
#include "game/IngameLabelManager.h"
#include "game/IngameMessageManager.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenOptionHighlightHandler.h"
#include "missions/MissionManager.h"
#include "world/LimitRenderDistance.h"

namespace game_tests {
namespace {

using BT = ButtonHandler::ButtonType;

class Screens : public GameFlowFixture {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so each test below can count on
  // the bike selection being on top when it starts.
  void SetUp() override {
    Boot();
    ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  }
};

TEST_F(Screens, TwoRequestsInOneFrameAreShownInTurn) {
  // No frame is stepped between the two calls, so the second request arrives while the first is
  // still waiting. The wait below stops at the first frame with LevelSelect on top, which lets the
  // checks see the state between the two.
  screens().SetScreen(ScreenType::LevelSelect, true, true);
  screens().SetScreen(ScreenType::Options, true, true);
  // The first is fully shown, its hook run, before the second starts.
  ASSERT_TRUE(StepUntil([&] { return screens().GetTopmostScreen() == ScreenType::LevelSelect; }, 60));
  EXPECT_TRUE(screens().IsScreenActive(ScreenType::LevelSelect));
  EXPECT_FALSE(screens().IsScreenActive(ScreenType::Options));
  EXPECT_FALSE(screens().IsScreenActive(ScreenType::BikeSelect));
  ASSERT_TRUE(WaitForTop(ScreenType::Options));
  EXPECT_FALSE(screens().IsScreenActive(ScreenType::LevelSelect)) << "the second closed the first";
  // ActiveScreens is the order of the stack, not the list of visible screens: BikeSelect and
  // LevelSelect are closed here but keep their places, and the last entry is the topmost.
  EXPECT_EQ(screens().ActiveScreens,
            (std::vector<ScreenType>{ScreenType::BikeSelect, ScreenType::LevelSelect, ScreenType::Options}));
  // Asking again moves it to the top, once.
  screens().SetScreen(ScreenType::BikeSelect, true, true);
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  // BikeSelect was first in the list and is now last, with no second entry; the other two keep
  // their order.
  EXPECT_EQ(screens().ActiveScreens,
            (std::vector<ScreenType>{ScreenType::LevelSelect, ScreenType::Options, ScreenType::BikeSelect}));
}

TEST_F(Screens, HidingAHiddenScreenChangesNothingAndHidingAnOverlayRefilesTheOneBeneath) {
  const std::vector<ScreenType> before = screens().ActiveScreens;
  screens().HideScreen(ScreenType::Pause, true);
  EXPECT_EQ(screens().ActiveScreens, before);
  // With false as the second argument the screen beneath stays active, unlike the true used for
  // LevelSelect and Options above, which closes it.
  screens().SetScreen(ScreenType::Backscreen, false, true);
  ASSERT_TRUE(WaitForTop(ScreenType::Backscreen));
  EXPECT_TRUE(screens().IsScreenActive(ScreenType::BikeSelect));
  screens().HideScreen(ScreenType::Backscreen, true);
  // Checked without a step in between: hiding has to bring the screen beneath back to the top
  // within the call itself.
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::BikeSelect);
  EXPECT_FALSE(screens().IsScreenActive(ScreenType::Unknown));
}

TEST_F(Screens, TheShowroomBikesShowOnlyForTheBikeSelection) {
  engine::GameObject* bikes = world().CreateObject("ShowroomBikes");
  // An empty object takes the place of the showroom bikes, so its active flag shows just what the
  // screen changes do to it. It starts active, as the bike selection is on top.
  screens().BikeSelectionBikes = bikes;
  screens().SetScreen(ScreenType::Backscreen, false, true);
  ASSERT_TRUE(WaitForTop(ScreenType::Backscreen));
  EXPECT_TRUE(bikes->ActiveSelf()) << "the back screen leaves them as they were";
  screens().HideScreen(ScreenType::Backscreen, true);
  screens().SetScreen(ScreenType::LevelSelect, true, true);
  ASSERT_TRUE(WaitForTop(ScreenType::LevelSelect));
  EXPECT_FALSE(bikes->ActiveSelf());
  screens().SetScreen(ScreenType::BikeSelect, true, true);
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  EXPECT_TRUE(bikes->ActiveSelf());
}

TEST_F(Screens, PopupAnswersCallTheirCallbackOnceAndBlockTheControllerOneFrameLonger) {
  MessagePopupManager& popup = *MessagePopupManager::Instance;
  int yes = 0, no = 0;
  popup.ShowMessage("Question", "Body", [&] { ++yes; }, [&] { ++no; });
  Step();
  EXPECT_EQ(popup.YesLabel->Text(), "Yes");
  EXPECT_EQ(popup.NoLabel->Text(), "No");
  ASSERT_TRUE(Press(BT::PopupMessageYesButton));
  EXPECT_FALSE(Press(BT::PopupMessageYesButton)) << "the popup is gone";
  // Called directly, past the button that no longer answers, to show that the handler itself
  // ignores a late answer: `yes` stays at 1.
  popup.OnYesClick();  // a stale answer
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
  EXPECT_FALSE(popup.isActive);

  // The block outlasts the closing frame by one.
  popup.ShowMessage("Notice", "Body");
  Step();
  popup.OnYesClick();
  // Still blocked straight after the answer, and free after one step, so the press that closed the
  // popup cannot also act on the screen beneath in the same frame.
  EXPECT_TRUE(popup.isBlockingControllerInputs);
  Step();
  EXPECT_FALSE(popup.isBlockingControllerInputs);

  // A callback that shows another popup leaves that one open.
  popup.ShowMessage("First", "Body", [&] { popup.ShowMessage("Second", "Body"); });
  // The callback runs inside OnYesClick, so the closing of "First" must not undo what the callback
  // opened. "Second" has no callbacks and therefore shows the OK container in place of the Yes
  // one.
  popup.OnYesClick();
  EXPECT_TRUE(popup.isActive);
  EXPECT_EQ(popup.TitleLabel->Text(), "Second");
  EXPECT_TRUE(popup.OkContainer->ActiveSelf());
  EXPECT_FALSE(popup.YesContainer->ActiveSelf());
}

TEST_F(Screens, InGameMessagesQueueInOrderWithoutDuplicatesAndAFadeOfZeroIsACut) {
  MissionManager::Instance->IsActiveFreeplay = true;  // messages run in game
  IngameMessageManager& m = *IngameMessageManager::Instance;
  m.ShowMessage("first", 1.0f, 0.5f, false);
  m.ShowMessage("second", 1.0f, 0.5f, false);
  m.ShowMessage("third", 1.0f, 0.0f, false);
  m.ShowMessage("second", 1.0f, 0.5f, false);  // already waiting
  // "first" is shown at once and leaves the queue, "second" and "third" wait, and the repeated
  // "second" is dropped: two entries, not three.
  ASSERT_EQ(m.MessageQueue.size(), 2u);
  std::vector<std::string> shown;
  // 400 frames are about 6.7 seconds at 60 a second, enough for three messages of one second with
  // their fades.
  for (int frame = 0; frame < 400; ++frame) {
    // Records the label only when its text changes. A repeated "second" would add a fourth entry,
    // and so would a label blanked after the last message, so the text must stay when the
    // container has faded out.
    if (shown.empty() || shown.back() != m.MessageLabel->Text()) shown.push_back(m.MessageLabel->Text());
    const float alpha = m.MessageContainer->alpha;
    // "third" has a fade of 0 seconds, where dividing the elapsed time by the fade would give
    // infinity or not-a-number; checking every frame catches even a single bad value.
    ASSERT_TRUE(std::isfinite(alpha) && alpha >= 0.0f && alpha <= 1.0f) << alpha;
    Step();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_FALSE(m.IsMessageVisible);
  EXPECT_EQ(m.MessageContainer->alpha, 0.0f);

  // A forced message cuts in; the queue goes on after it.
  m.ShowMessage("a", 1.0f, 0.2f, false);
  m.ShowMessage("b", 1.0f, 0.2f, false);
  m.ShowMessage("forced", 1.0f, 0.2f, true);
  EXPECT_EQ(m.MessageLabel->Text(), "forced");
  // Long enough for "forced" to run out and the queue to move on. The label then reads "b", so the
  // interrupted "a" is not taken up again before it.
  StepSeconds(1.4);
  EXPECT_EQ(m.MessageLabel->Text(), "b");
}

TEST(IngameLabels, SpeedRoundsHalvesToEven) {
  // 30.5 goes down to 30 and 31.5 up to 32, each to the even neighbour, where rounding halves up
  // would give 31 for the first. -0.4 must read "0", without a minus sign.
  const std::pair<float, const char*> cases[] = {
      {30.2f, "30"}, {30.5f, "30"}, {31.5f, "32"}, {0.0f, "0"}, {-0.4f, "0"}};
  for (const auto& [mph, shown] : cases)
    EXPECT_EQ(IngameLabelManager::SpeedText(mph), std::string("[b]Speed:[/b] ") + shown + " mph") << mph;
}

class Highlight : public testing_support::SceneFixture {};

TEST_F(Highlight, HiddenOptionsAreSkippedBothWaysAndNavigationWraps) {
  ScreenOptionHighlightHandler* h = nullptr;
  std::vector<engine::Sprite*> sprites;
  Build([&](engine::World& w) {
    engine::GameObject* root = w.CreateObject("Options");
    root->AddComponent<engine::UiRoot>();
    h = root->AddComponent<ScreenOptionHighlightHandler>();
    for (int i = 0; i < 3; ++i) {
      auto* s = w.CreateObject("Option" + std::to_string(i), &root->transform())->AddComponent<engine::Sprite>();
      // Each sprite gets its own red, 0, 0.1 and 0.2, so the three options start with different
      // colours.
      s->SetColor(engine::Color(0.1f * i, 0.2f, 0.3f, 1.0f));
      sprites.push_back(s);
      ScreenButtons option;
      option.ButtonSprite = s;
      h->Buttons.push_back(option);
    }
  });
  Step();
  sprites[1]->gameObject().SetActive(false);
  // The selection is put on the hidden option by hand before each move. The argument of
  // ChangeSelection means backwards: false goes from 1 to 2, true from 1 to 0.
  h->SelectedID = 1;
  h->ChangeSelection(false);
  EXPECT_EQ(h->SelectedID, 2);
  h->SelectedID = 1;
  h->ChangeSelection(true);
  EXPECT_EQ(h->SelectedID, 0);
  EXPECT_EQ(sprites[0]->GetColor(), engine::Color(0.53f, 0.25f, 0.0f, 0.59f));
  // Option 2 was highlighted by the first move, so the second has to give it back its default
  // colour as well as paint option 0.
  EXPECT_EQ(sprites[2]->GetColor(), h->Buttons[2].DefaultColor);
  // Takes the highlight's paint off but not the selection: SelectedID is still 0 afterwards.
  h->ForceDefaultColours();
  EXPECT_EQ(sprites[0]->GetColor(), h->Buttons[0].DefaultColor);
  EXPECT_EQ(h->SelectedID, 0);
}

class WorldHelpers : public testing_support::SceneFixture {};

TEST_F(WorldHelpers, LayerDrawDistancesLaterEntriesWinAndAnEmptyListChangesNothing) {
  engine::Camera* plain = nullptr;
  engine::Camera* limited = nullptr;
  Build([&](engine::World& w) {
    engine::GameObject* a = w.CreateObject("Plain");
    plain = a->AddComponent<engine::Camera>();
    a->AddComponent<LimitRenderDistance>();
    engine::GameObject* b = w.CreateObject("Limited");
    limited = b->AddComponent<engine::Camera>();
    auto* limit = b->AddComponent<LimitRenderDistance>();
    // Entries are applied in list order, so for "Water" the 300 written last replaces the 100,
    // while "UI" keeps its 50.
    limit->RenderLimitData = {{"Water", 100.0f}, {"UI", 50.0f}, {"Water", 300.0f}};
  });
  // This camera has the component too, with no entries, and its distances all stay at 0. No frame
  // is stepped first, so the limits must be in place once Build returns.
  for (float d : plain->layerCullDistances) EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(limited->layerCullDistances[engine::Layers::NameToLayer("Water")], 300.0f);
  EXPECT_EQ(limited->layerCullDistances[engine::Layers::NameToLayer("UI")], 50.0f);
}

}  // namespace
}  // namespace game_tests
