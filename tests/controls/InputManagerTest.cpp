// The input manager through scripted devices: controller families by name,
// every game input from the family's column, the keyboard column, touch over
// controller, menu edges, and the switching between touch and controller mode.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "engine/input/Gamepad.h"
#include "engine/ui/Label.h"
#include "game/GameFlowFixture.h"
#include "game/MessagePopupManager.h"

namespace {

using controls_test::ControlsFixture;
using engine::GamepadAxis;
using engine::GamepadButton;
using engine::KeyCode;
using Column = InputManager::ButtonMapColumn;
using Family = InputManager::ButtonMapType;

// One controller name with the answers expected for it. The column follows from the other two:
// Sony gives Sony, but Sony with ds3 set gives Sony_DS3.
struct FamilyCase {
  const char* name;  // as SDL reports it
  Family type;
  bool ds3;
  Column column;
};

// Names from SDL's controller database and the kernel's device names.
const FamilyCase kFamilies[] = {
    {"Xbox 360 Wireless Controller", Family::Xbox, false, Column::Xbox},
    {"NVIDIA Controller v01.04", Family::Xbox, false, Column::Xbox},
    {"Playstation Controller", Family::Sony, false, Column::Sony},
    {"Sony PLAYSTATION(R)3 Controller", Family::Sony, true, Column::Sony_DS3},
    {"MotioninJoy Virtual Game Controller", Family::Sony, true, Column::Sony_DS3},
    {"Amazon Fire Game Controller", Family::Amazon, false, Column::Amazon},
    {"Amazon Luna Controller", Family::Amazon, false, Column::Amazon},
    {"PS3 Controller", Family::Default, false, Column::Default},  // no "playstation" in it
    {"Logitech Dual Action", Family::Default, false, Column::Default},
};

// Runs once for each row of the table, each time with a new world and new managers, so no
// controller is left over from the row before.
class FamilyTest : public ControlsFixture, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(FamilyTest, ClassifiedByNameAndReadsEveryGameInputFromItsColumn) {
  const FamilyCase& c = GetParam();
  // The table holds both "Playstation" and "PLAYSTATION" as Sony, so the letter case of the name
  // must not matter.
  EXPECT_EQ(InputManager::GetControllerType(c.name), c.type);
  EXPECT_EQ(InputManager::IsControllerDS3(c.name), c.ds3);

  // BuildManagers() assigns the default map before it calls this function. A change made any
  // earlier would be overwritten.
  BuildManagers([&](engine::World&) {
    // Only this family's column puts the boost on the top face button, so
    // the boost shows which column is read.
    for (ButtonMapping& m : inputManager->ButtonMap)
      if (m.RefName == "right_bumper") m.KeysOf(c.column) = {engine::JoystickKey(-1, int(GamepadButton::West))};
  });
  const int slot = PlugController(c.name);
  Step();
  // The readings below mean nothing if the manager did not pick up the controller, so the test
  // stops here in that case.
  ASSERT_TRUE(inputManager->IsControllerAvailable);
  EXPECT_EQ(inputManager->ActiveColumn(), c.column);

  // Both helpers run a frame after the change, so each reading below belongs to the input that was
  // just set.
  auto axis = [&](GamepadAxis a, float v) {
    input().SetJoystickAxis(slot, a, v);
    Step();
  };
  auto button = [&](GamepadButton b, bool down) {
    input().SetJoystickButton(slot, b, down);
    Step();
  };
  // Throttle and brake share one value, +1 for the right trigger and -1 for the left. Each input
  // is put back to rest before the next one, so that a reading comes from one input alone.
  axis(GamepadAxis::RightTrigger, 1.0f);
  EXPECT_FLOAT_EQ(inputManager->GetAcceleration(), 1.0f) << "throttle";
  axis(GamepadAxis::RightTrigger, 0.0f);
  axis(GamepadAxis::LeftTrigger, 1.0f);
  EXPECT_FLOAT_EQ(inputManager->GetAcceleration(), -1.0f) << "brake";
  axis(GamepadAxis::LeftTrigger, 0.0f);
  axis(GamepadAxis::LeftX, -1.0f);
  EXPECT_FLOAT_EQ(inputManager->GetHorizontalTurn(), -1.0f) << "steer";
  axis(GamepadAxis::LeftX, 0.0f);
  axis(GamepadAxis::LeftY, 1.0f);  // pulled back
  EXPECT_FLOAT_EQ(inputManager->GetWheelie(), 1.0f) << "lean";
  axis(GamepadAxis::LeftY, 0.0f);
  button(GamepadButton::LeftShoulder, true);
  EXPECT_FLOAT_EQ(inputManager->GetHandbrake(), 1.0f) << "handbrake";
  button(GamepadButton::LeftShoulder, false);
  button(GamepadButton::RightShoulder, true);
  // The right shoulder is the usual boost button. A zero here and a 1 from West below show
  // together that the changed column is the one being read.
  EXPECT_FLOAT_EQ(inputManager->GetNitro(), 0.0f) << "boost is on another button in this column";
  button(GamepadButton::RightShoulder, false);
  button(GamepadButton::West, true);
  EXPECT_FLOAT_EQ(inputManager->GetNitro(), 1.0f) << "boost";
  button(GamepadButton::West, false);
  button(GamepadButton::East, true);
  EXPECT_TRUE(inputManager->GetRightButton()) << "siren";
  // The first read uses up the press, so a second read in the same frame gets false. Code that
  // needs the answer twice has to keep it.
  EXPECT_FALSE(inputManager->GetRightButton()) << "once per press";
  button(GamepadButton::East, false);
  button(GamepadButton::North, true);
  EXPECT_TRUE(inputManager->GetTopButton()) << "camera";
  button(GamepadButton::North, false);
}

// Makes nine tests, one for each row of kFamilies.
INSTANTIATE_TEST_SUITE_P(Families, FamilyTest, ::testing::ValuesIn(kFamilies));

// The keyboard drives the game and the menus without a controller, and
// also beside a pad that is plugged in and in use (a desktop player reaches
// for either): each key of the table, alone and then held against the pad.
class KeyboardTest : public ControlsFixture, public ::testing::WithParamInterface<const char*> {};

// The parameter is the name of the pad to plug in, or null for none. The pad part runs only when
// there is one, and the key table and the menu checks after it are the same for both runs.
TEST_P(KeyboardTest, TheKeyboardColumnDrivesWithOrWithoutAPad) {
  BuildManagers();
  const char* pad = GetParam();
  int slot = -1;
  if (pad) slot = PlugController(pad);
  Step();
  // With a pad plugged in, the active column is the pad's even though it has not been used yet.
  // The key checks below show that the keyboard is read in addition to that column.
  EXPECT_EQ(inputManager->ActiveColumn(), pad ? Column::Xbox : Column::Keyboard);
  if (pad) {
    // Keys alone do not put the game into controller mode; the pad does.
    input().PressKey(KeyCode::W);
    Step();
    EXPECT_FALSE(inputManager->IsControllerActive);
    input().ReleaseKey(KeyCode::W);
    // Half a push of the stick is enough to count as using the pad.
    input().SetJoystickAxis(slot, GamepadAxis::LeftX, 0.5f);
    Step();
    EXPECT_TRUE(inputManager->IsControllerActive);
    // The pad and the keyboard at once: the one pushed further counts.
    const float stick = inputManager->GetHorizontalTurn();
    // The exact value of the half push is not assumed. It is only kept, so that the test can see
    // it come back once the key is released.
    EXPECT_GT(stick, 0.0f);
    input().PressKey(KeyCode::D);
    Step();
    // D gives 1.0, which is further than the half-pushed stick, so the key wins. After its release
    // the stick's own value counts again.
    EXPECT_FLOAT_EQ(inputManager->GetHorizontalTurn(), 1.0f);
    input().ReleaseKey(KeyCode::D);
    Step();
    EXPECT_FLOAT_EQ(inputManager->GetHorizontalTurn(), stick);
    // The stick must be back at the centre before the table runs, because each released key is
    // expected to leave a reading of exactly 0.
    input().SetJoystickAxis(slot, GamepadAxis::LeftX, 0.0f);
    Step();
  }
  struct Case {
    KeyCode key;
    const char* input;
    float expected;
  };
  // Any name not listed falls through to the boost, which is how "boost" gets its reading. A
  // misspelt name in the table would read the boost as well.
  auto read = [&](const std::string& what) {
    if (what == "throttle") return inputManager->GetAcceleration();
    if (what == "steer") return inputManager->GetHorizontalTurn();
    if (what == "lean") return inputManager->GetWheelie();
    if (what == "handbrake") return inputManager->GetHandbrake();
    return inputManager->GetNitro();
  };
  // W and UpArrow both give the full throttle, so the first key in a button's list is not the only
  // one that works. S gives -1 on the same value.
  const Case cases[] = {
      {KeyCode::W, "throttle", 1.0f},  {KeyCode::UpArrow, "throttle", 1.0f},   {KeyCode::S, "throttle", -1.0f},
      {KeyCode::A, "steer", -1.0f},    {KeyCode::RightArrow, "steer", 1.0f},   {KeyCode::X, "lean", 1.0f},
      {KeyCode::LeftShift, "handbrake", 1.0f}, {KeyCode::Space, "boost", 1.0f},
  };
  for (const Case& c : cases) {
    input().PressKey(c.key);
    Step();
    EXPECT_FLOAT_EQ(read(c.input), c.expected) << engine::KeyName(c.key);
    // The release is checked for each key, so a value that stuck would show at the key that caused
    // it and not at the next one.
    input().ReleaseKey(c.key);
    Step();
    EXPECT_FLOAT_EQ(read(c.input), 0.0f) << engine::KeyName(c.key) << " released";
  }
  // Menus: a held arrow moves once, and letting go moves nothing.
  input().PressKey(KeyCode::LeftArrow);
  Step();
  // Left means "previous", -1, and it is reported in the frame the key goes down. The 20 held
  // frames after it must all read 0, so a held key does not run through a menu.
  EXPECT_FLOAT_EQ(inputManager->GetMenuNavigation(), -1.0f);
  for (int i = 0; i < 20; ++i) {
    Step();
    EXPECT_FLOAT_EQ(inputManager->GetMenuNavigation(), 0.0f) << "held, frame " << i;
  }
  input().ReleaseKey(KeyCode::LeftArrow);
  // The key going up is a change as well, and these frames make sure that it is not taken for a
  // new press.
  for (int i = 0; i < 20; ++i) {
    Step();
    EXPECT_FLOAT_EQ(inputManager->GetMenuNavigation(), 0.0f) << "released, frame " << i;
  }
  // Siren and camera are pressed in the same frame, and reading one must not use up the other.
  input().PressKey(KeyCode::Q);
  input().PressKey(KeyCode::C);
  Step();
  EXPECT_TRUE(inputManager->GetRightButton());
  EXPECT_TRUE(inputManager->GetTopButton());
  input().ReleaseKey(KeyCode::Q);
  input().ReleaseKey(KeyCode::C);
  input().PressKey(KeyCode::Return);
  Step();
  EXPECT_TRUE(inputManager->GetMenuConfirm());
}

INSTANTIATE_TEST_SUITE_P(Pads, KeyboardTest, ::testing::Values(nullptr, "Xbox 360 Wireless Controller"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ from each other, so the pad's own name with its spaces cannot
                           // be used.
                           return std::string(info.param ? "WithAPad" : "WithoutAPad");
                         });

TEST_F(ControlsFixture, ATouchValueHidesTheControllerUntilItIsExactlyZero) {
  BuildManagers();
  const int slot = PlugController("Xbox 360 Wireless Controller");
  input().SetJoystickAxis(slot, GamepadAxis::RightTrigger, 1.0f);
  // The trigger is fully pressed and the touch value is only a quarter, yet touch wins. This is
  // not the rule between pad and keyboard, where the larger push counts.
  inputManager->SetAxis("Vertical_TouchInput", -0.25f);
  Step();
  EXPECT_FLOAT_EQ(inputManager->GetAcceleration(), -0.25f);
  // Writing 0 is how touch gives the axis back, and the trigger, held all along, is read again in
  // the next frame.
  inputManager->SetAxis("Vertical_TouchInput", 0.0f);
  Step();
  EXPECT_FLOAT_EQ(inputManager->GetAcceleration(), 1.0f);
  // An axis that nobody has written reads as 0 and is not an error.
  EXPECT_FLOAT_EQ(inputManager->GetExtraAxisVal("never set"), 0.0f);
}

TEST_F(ControlsFixture, MenuNavigationReportsAHeldDirectionOnceAndBothSidesSteerRight) {
  BuildManagers();
  const int slot = PlugController("Xbox 360 Wireless Controller");
  input().SetJoystickButton(slot, GamepadButton::DpadRight, true);
  Step();
  EXPECT_FLOAT_EQ(inputManager->GetMenuNavigation(), 1.0f);
  Step();
  EXPECT_FLOAT_EQ(inputManager->GetMenuNavigation(), 0.0f);
  // Left joins Right, which is still held. The two do not cancel out to 0: steering stays at 1.0.
  input().SetJoystickButton(slot, GamepadButton::DpadLeft, true);
  Step();
  EXPECT_FLOAT_EQ(inputManager->GetHorizontalTurn(), 1.0f);  // their common value
  input().SetJoystickButton(slot, GamepadButton::DpadRight, false);
  input().SetJoystickButton(slot, GamepadButton::DpadLeft, false);
  // Both sides are let go in the same frame that Up goes down, so the -1 below comes from Up
  // alone.
  input().SetJoystickButton(slot, GamepadButton::DpadUp, true);
  Step();
  EXPECT_FLOAT_EQ(inputManager->GetMenuNavigation(), -1.0f);  // up is "previous"
  input().SetJoystickButton(slot, GamepadButton::DpadUp, false);
  input().SetJoystickButton(slot, GamepadButton::South, true);
  Step();
  EXPECT_TRUE(inputManager->GetMenuConfirm());
  // As with the siren, the first read uses up the press.
  EXPECT_FALSE(inputManager->GetMenuConfirm());
}

// Follows one controller through plugging in, first use, a touch, use again and unplugging. Being
// available and being active are separate: plugging in sets the first, and only use sets the
// second. Each switch of mode that is checked for a toast expects its own text.
TEST_F(ControlsFixture, PluggingInUsingTouchingAndUnpluggingSwitchModesWithTheirToasts) {
  BuildManagers();
  Step();
  EXPECT_FALSE(inputManager->IsControllerActive);
  const int slot = PlugController("Xbox 360 Wireless Controller");
  Step();
  EXPECT_TRUE(inputManager->IsControllerAvailable);
  EXPECT_FALSE(inputManager->IsControllerActive) << "plugged in but not used yet";
  // The trigger is fully pressed here and still does not switch the mode; the button press below
  // does.
  input().SetJoystickAxis(slot, GamepadAxis::RightTrigger, 1.0f);
  Step();
  EXPECT_FALSE(inputManager->IsControllerActive) << "a resting trigger does not count as use";
  input().SetJoystickButton(slot, GamepadButton::South, true);
  Step();
  EXPECT_TRUE(inputManager->IsControllerActive);
  // The toast carries the controller's name in lower case, not as it was plugged in.
  EXPECT_EQ(LastToast(), "Now using xbox 360 wireless controller for game input!");
  // The button is let go before the finger goes down, so a held button cannot claim the mode back
  // in the same frame.
  input().SetJoystickButton(slot, GamepadButton::South, false);
  input().TouchDown(3, {400, 300});
  Step();
  EXPECT_FALSE(inputManager->IsControllerActive);
  EXPECT_EQ(LastToast(), "Now using touch for game input!");
  input().TouchUp(3, {400, 300});
  // After the finger is lifted, a new press is enough to go back to the controller.
  input().SetJoystickButton(slot, GamepadButton::North, true);
  Step(3);
  EXPECT_TRUE(inputManager->IsControllerActive);
  input().DisconnectJoystick(slot);
  Step();
  // Unplugging has to clear both states, as an active controller that is not available would leave
  // the player without input.
  EXPECT_FALSE(inputManager->IsControllerAvailable);
  EXPECT_FALSE(inputManager->IsControllerActive);
  EXPECT_EQ(LastToast(), "Controller disconnected! Now using touch for game input!");
  // A second pad in the freed slot is a new controller.
  PlugController("Amazon Fire Game Controller");
  Step();
  // The old entry must be gone: the new pad is the only one in the list, and its name is stored in
  // lower case.
  ASSERT_EQ(inputManager->ConnectedControllers.size(), 1u);
  EXPECT_EQ(inputManager->ConnectedControllers[0].RefName, "amazon fire game controller");
}

// The pad and the help popup through the real main scene: its screens, its
// layouts and its popup.
class MainSceneControls : public game_tests::GameFlowFixture {
 protected:
  // This fixture does not come from ControlsFixture, so the toast is fetched from the device
  // services of the world.
  const std::string& LastToast() { return world().GetSystem<engine::DeviceServices>()->LastToast(); }
  // True when the controller layout is shown: entry 9 alone is on.
  ::testing::AssertionResult Layout(bool controller) {
    const auto& toggles = game().ControllerInputToggleObjects;
    // Entry 9 decides the layout, so a list with fewer than ten entries cannot be judged and fails
    // with its size.
    if (toggles.size() < 10) return ::testing::AssertionFailure() << "only " << toggles.size() << " layout objects";
    for (size_t i = 0; i < toggles.size(); ++i) {
      if (!toggles[i]) continue;
      // With the controller layout, entry 9 gives true == true, on, and entry 3 gives false ==
      // true, off. With the touch layout both turn round: entry 9 is off and entry 3 is on.
      const bool wanted = (i == 9) == controller;
      if (toggles[i]->ActiveSelf() != wanted)
        return ::testing::AssertionFailure() << "layout object " << i << " (" << toggles[i]->Name() << ") is "
                                             << (wanted ? "off" : "on");
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(MainSceneControls, APadUsedOnTheControlSelectionSwitchesToItsLayoutAndPlayAndUnpluggingGoesBackToTouch) {
  Boot();
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  game().StartLevel(0);
  ASSERT_TRUE(WaitForTop(ScreenType::ControlSelect)) << "a first launch asks for the controls";
  // The game stands still behind the selection, which is what makes the check for play further
  // down mean something.
  ASSERT_TRUE(game().IsPaused);
  EXPECT_TRUE(Layout(false));
  InputManager& im = *InputManager::Instance;

  const int slot = PlugController("Xbox 360 Wireless Controller");
  input().SetJoystickButton(slot, GamepadButton::LeftShoulder, true);  // a button no menu answers
  // Three frames pass with the button down, so the manager has time to notice the new pad as well
  // as its use.
  Step(3);
  input().SetJoystickButton(slot, GamepadButton::LeftShoulder, false);
  ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  EXPECT_TRUE(im.IsControllerActive);
  EXPECT_EQ(LastToast(), "Now using xbox 360 wireless controller for game input!");
  EXPECT_FALSE(screens().IsScreenActive(ScreenType::ControlSelect));
  EXPECT_TRUE(Layout(true));
  EXPECT_FALSE(game().IsPaused) << "the pad's answer is play, as a choice on the selection is";
  // The pause flag and the time scale are checked separately, since a cleared flag alone would not
  // prove that time is running.
  EXPECT_EQ(world().time().timeScale, 1.0f);

  input().DisconnectJoystick(slot);
  Step(2);
  EXPECT_FALSE(im.IsControllerActive);
  EXPECT_EQ(LastToast(), "Controller disconnected! Now using touch for game input!");
  EXPECT_TRUE(Layout(false));
  // Unplugging changes the layout only. The ride stays on top and the player is not asked for the
  // controls again.
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Ingame);
}

TEST_F(MainSceneControls, TheKeyboardHelpShowsInThePopupOnHAndWhenAKeyboardJoystickIsFound) {
  Boot();
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  MessagePopupManager& popup = *MessagePopupManager::Instance;
  // The popup has to be closed at this point, or the check after H would pass without the key
  // doing anything.
  ASSERT_FALSE(popup.isActive);
  const std::string help =
      "[FFFF00]W[-],[FFFF00]A[-],[FFFF00]S[-],[FFFF00]D[-] or [FFFF00]arrow keys[-] to accelerate and turn\n"
      "[FFFF00]Q[-] and [FFFF00]C[-] to switch sirens and camera angles\n [FFFF00]Shift[-] for handbrake";
  TapKey(KeyCode::H);
  ASSERT_TRUE(popup.isActive);
  EXPECT_TRUE(popup.Container->ActiveInHierarchy());
  EXPECT_EQ(popup.TitleLabel->Text(), "Keyboard Controller Detected");
  EXPECT_EQ(popup.BodyLabel->Text(), help);
  popup.OnYesClick();  // the popup's only button
  Step(3);
  // It must be closed again before the second way to open it is tried, for the same reason.
  ASSERT_FALSE(popup.isActive);

  // No key is pressed this time. A joystick with "keyboard" in its name is plugged in, and that
  // alone has to bring up the same popup.
  PlugController("AT Translated Set 2 keyboard");
  Step();
  ASSERT_TRUE(popup.isActive);
  EXPECT_EQ(popup.TitleLabel->Text(), "Keyboard Controller Detected");
  EXPECT_EQ(popup.BodyLabel->Text(), help) << "the Default column carries the same keys";
}

}  // namespace
