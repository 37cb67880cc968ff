// Every screen reached and left with the keyboard alone, and with a game
// controller alone: the highlight moves over the topmost screen's buttons,
// confirm presses the highlighted one, back steps back. These read the
// input manager's menu inputs, so they wait until its button table exists.
#include <gtest/gtest.h>

#include "controls/InputManager.h"
#include "game/GameFlowFixture.h"
#include "missions/LevelSelectPageHandler.h"
#include "missions/MissionManager.h"

namespace game_tests {
namespace {

class MenuNavigation : public MenuDriving<GameFlowFixture> {
 protected:
  void SetUp() override {
    Boot();
    if (InputManager::Instance->ButtonMap.empty()) GTEST_SKIP() << "the input manager's button table has not landed";
    PlugDevice();
    ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  }

  // From the bike selection to the patrol missions, their page in view and
  // its buttons in the highlight; false when it does not get there.
  bool OpenMissionSelect() {
    Confirm();
    if (!WaitForTop(ScreenType::LevelSelect)) return false;
    Next(3);  // map 1, map 2, training, missions
    Confirm();
    if (!WaitForTop(ScreenType::MissionSelect)) return false;
    return StepUntil([&] { return screens().LevelSelectHandler->ActiveMode == 1; }, 60);
  }
};

TEST_P(MenuNavigation, EveryMenuScreenIsReachedAndLeft) {
  // The bike selection: confirm the bike.
  Confirm();
  ASSERT_TRUE(WaitForTop(ScreenType::LevelSelect));
  // Level selection options: map 1, map 2, training, missions, bikes, options, more.
  Next(5);
  Confirm();
  ASSERT_TRUE(WaitForTop(ScreenType::Options));
  Previous();  // wraps to the last option: back
  Confirm();
  ASSERT_TRUE(WaitForTop(ScreenType::LevelSelect));
  Next(3);
  Confirm();
  ASSERT_TRUE(WaitForTop(ScreenType::MissionSelect));
  Back();
  ASSERT_TRUE(WaitForTop(ScreenType::LevelSelect));
  Back();
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  Back();
  ASSERT_TRUE(WaitForTop(ScreenType::Backscreen));
  Back();
  Step(2);
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::BikeSelect);
  EXPECT_FALSE(game().IsBackscreenOpen);
}

TEST_P(MenuNavigation, PlayScreensAreReachedAndLeft) {
  Confirm();
  ASSERT_TRUE(WaitForTop(ScreenType::LevelSelect));
  Confirm();  // free ride on map 0
  // A first launch asks for the controls (an active controller may skip it).
  ASSERT_TRUE(StepUntil([&] {
    const ScreenType top = screens().GetTopmostScreen();
    return !screens().isProcessingScreens && (top == ScreenType::ControlSelect || top == ScreenType::Ingame);
  }));
  if (screens().GetTopmostScreen() == ScreenType::ControlSelect) Confirm();  // joystick
  ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  // In play the confirm and the arrows ride: the HUD's touch buttons are not
  // in the highlight, so nothing pauses.
  Next();
  Confirm();
  Step(6);
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Ingame);
  EXPECT_FALSE(game().IsPaused);
  Back();
  ASSERT_TRUE(WaitForTop(ScreenType::Pause));
  EXPECT_TRUE(game().IsPaused);
  Back();
  ASSERT_TRUE(WaitForTop(ScreenType::Backscreen));
  Confirm();  // keep riding: closes the back screen, still paused under the pause menu
  Step(2);
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Pause);
  Confirm();  // resume
  ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  EXPECT_FALSE(game().IsPaused);
}

// The mission selection: the highlight starts on the page's first mission,
// runs over its six buttons to the next-page arrow, and the page that comes
// into view hands its own buttons to it; the one confirmed is the mission
// that starts.
TEST_P(MenuNavigation, AMissionOfTheSecondPageIsPickedAndStarts) {
  ASSERT_TRUE(OpenMissionSelect());
  LevelSelectPageHandler* pages = screens().LevelSelectHandler;
  EXPECT_EQ(pages->ActivePage, 0);
  Next(6);  // past the six missions of the first page: the next-page arrow
  Confirm();
  Step(2);
  ASSERT_EQ(pages->ActivePage, 1) << "the next-page arrow turned the page";
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::MissionSelect) << "paging stays on the mission selection";
  Next(2);  // the third mission of the second page
  Confirm();
  ASSERT_TRUE(StepUntil([&] {
    const ScreenType top = screens().GetTopmostScreen();
    return !screens().isProcessingScreens && (top == ScreenType::ControlSelect || top == ScreenType::Ingame);
  }));
  if (screens().GetTopmostScreen() == ScreenType::ControlSelect) Confirm();  // joystick
  ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  const MissionManager& missions = *MissionManager::Instance;
  EXPECT_TRUE(missions.IsActiveInMission);
  EXPECT_EQ(missions.ActiveModeId, 1);
  EXPECT_EQ(missions.ActiveMissionId, 8) << "mission 9: the third button of the second page";
}

// Backwards from the first mission wraps to the previous-page arrow: the
// last page of the mode comes into view, its buttons in the highlight.
TEST_P(MenuNavigation, BackFromTheFirstMissionTurnsToThePreviousPage) {
  ASSERT_TRUE(OpenMissionSelect());
  LevelSelectPageHandler* pages = screens().LevelSelectHandler;
  const int last = static_cast<int>(screens().GeneratedModeData[1].LevelPages.size()) - 1;
  ASSERT_GT(last, 0);
  Previous();
  Confirm();
  Step(2);
  EXPECT_EQ(pages->ActivePage, last);
  Confirm();  // the first mission of that page
  ASSERT_TRUE(StepUntil([&] { return MissionManager::Instance->IsActiveInMission; }, 120));
  EXPECT_EQ(MissionManager::Instance->ActiveMissionId, last * 6);
}

INSTANTIATE_TEST_SUITE_P(Devices, MenuNavigation, MenuDevices(), MenuDeviceName);

}  // namespace
}  // namespace game_tests
