// Every screen reached and left with the keyboard alone, and with a game
// controller alone: the highlight moves over the topmost screen's buttons,
// confirm presses the highlighted one, back steps back. These read the
// input manager's menu inputs, so they wait until its button table exists.
#include <gtest/gtest.h>

#include "controls/InputManager.h"
#include "engine/input/Gamepad.h"
#include "game/GameFlowFixture.h"

namespace game_tests {
namespace {

// One way of driving the menus: the keyboard, or a pad in slot 0.
struct Device {
  const char* name;
  bool pad;
};

void PrintTo(const Device& device, std::ostream* os) { *os << device.name; }

class MenuNavigation : public GameFlowFixture, public ::testing::WithParamInterface<Device> {
 protected:
  void SetUp() override {
    Boot();
    if (InputManager::Instance->ButtonMap.empty()) GTEST_SKIP() << "the input manager's button table has not landed";
    if (GetParam().pad) slot_ = PlugController("Xbox Wireless Controller");
    ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  }

  void Tap(engine::KeyCode key, engine::GamepadButton button) {
    if (GetParam().pad) {
      input().SetJoystickButton(slot_, button, true);
      Step(2);
      input().SetJoystickButton(slot_, button, false);
      Step(2);
    } else {
      TapKey(key);
      Step();
    }
  }
  void Next(int times = 1) {
    for (int i = 0; i < times; ++i) Tap(engine::KeyCode::DownArrow, engine::GamepadButton::DpadDown);
  }
  void Previous(int times = 1) {
    for (int i = 0; i < times; ++i) Tap(engine::KeyCode::UpArrow, engine::GamepadButton::DpadUp);
  }
  void Confirm() { Tap(engine::KeyCode::Return, engine::GamepadButton::South); }
  void Back() { Tap(engine::KeyCode::Escape, engine::GamepadButton::Back); }

  int slot_ = -1;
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

INSTANTIATE_TEST_SUITE_P(Devices, MenuNavigation, ::testing::Values(Device{"Keyboard", false}, Device{"Controller", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game_tests
