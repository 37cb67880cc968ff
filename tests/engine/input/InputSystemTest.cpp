// Scripted input: keys and their edges, touches and the mouse as touch 0,
// joysticks plugged and unplugged, the named axes' smoothing, tilt.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "support/InputFixture.h"
#include "support/LogCapture.h"

using namespace engine;
using testing_support::InputFixture;

namespace {

// Records what a component sees of one key in each Update.
class KeyProbe : public Component {
 public:
  explicit KeyProbe(KeyCode k) : key(k) {}
  // Takes one sample per frame from inside Update, so the tests compare what a component would see
  // and not the state between frames.
  void Update() override {
    auto* in = world().GetSystem<InputSystem>();
    seen.push_back({in->GetKey(key), in->GetKeyDown(key), in->GetKeyUp(key)});
  }
  // The expected tables list their values in this order: held, down, up.
  struct Sample {
    bool held, down, up;
    bool operator==(const Sample&) const = default;
  };
  KeyCode key;
  std::vector<Sample> seen;
};

class InputTest : public InputFixture {};

}  // namespace

TEST_F(InputTest, KeyHeldDownAndUpEdges) {
  KeyProbe* probe = nullptr;
  // The probe pointer is captured by reference because the component exists only once Build has
  // run the callback, and the test reads its samples afterwards.
  Build([&](World& w) { probe = w.CreateObject("probe")->AddComponent<KeyProbe>(KeyCode::LeftShift); });
  Step();
  input().PressKey(KeyCode::LeftShift);
  Step(3);
  input().PressKey(KeyCode::LeftShift);  // a repeat while held changes nothing
  Step();
  input().ReleaseKey(KeyCode::LeftShift);
  Step(2);
  input().ReleaseKey(KeyCode::LeftShift);  // releasing a key that is up changes nothing
  Step();
  using S = KeyProbe::Sample;
  // One sample for each of the 8 frames: idle, the press, two frames held, the repeated press
  // without a second down edge, the release, idle, and the extra release without an edge. In the
  // release frame the key already reads as not held while its up edge is set.
  const std::vector<S> expected = {{false, false, false}, {true, true, false},  {true, false, false},
                                   {true, false, false},  {true, false, false}, {false, false, true},
                                   {false, false, false}, {false, false, false}};
  EXPECT_EQ(probe->seen, expected);
}

TEST_F(InputTest, APressAndReleaseBetweenFramesIsSeenForOneFrame) {
  KeyProbe* probe = nullptr;
  Build([&](World& w) { probe = w.CreateObject("probe")->AddComponent<KeyProbe>(KeyCode::Return); });
  // Both events are queued before the first frame. If they were applied together the key would
  // never read as held, so the release waits for the next frame: down in the first sample, up in
  // the second, nothing in the third.
  input().TapKey(KeyCode::Return);
  Step(3);
  using S = KeyProbe::Sample;
  EXPECT_EQ(probe->seen, (std::vector<S>{{true, true, false}, {false, false, true}, {false, false, false}}));
  // Down, up, down in one go: down, then up and down again in the next frame.
  input().PressKey(KeyCode::Return);
  input().ReleaseKey(KeyCode::Return);
  input().PressKey(KeyCode::Return);
  // The first frame takes the press alone. The second takes the release and the new press
  // together, which is why held, down and up are all true at once.
  Step(2);
  EXPECT_TRUE(input().GetKey(KeyCode::Return));
  EXPECT_TRUE(input().GetKeyDown(KeyCode::Return));
  EXPECT_TRUE(input().GetKeyUp(KeyCode::Return));
}

TEST_F(InputTest, TouchPhasesPositionsAndDeltas) {
  input().TouchDown(3, {100, 50});
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  // GetTouch takes a position in the list of current touches, not a finger id: finger 3 is at
  // index 0 here.
  Touch t = input().GetTouch(0);
  EXPECT_EQ(t.fingerId, 3);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, Vec2(100, 50));
  EXPECT_EQ(t.deltaPosition, Vec2(0, 0));

  Step();
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Stationary);

  input().TouchMove(3, {110, 55});
  input().TouchMove(3, {120, 70});  // two moves in one frame add up
  Step();
  t = input().GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_EQ(t.position, Vec2(120, 70));
  // The delta runs from the last frame's position, (100, 50) to (120, 70), not from the move in
  // between, which would give (10, 15).
  EXPECT_EQ(t.deltaPosition, Vec2(20, 20));

  input().TouchDown(7, {5, 5});  // a second finger
  input().TouchUp(3, {121, 70});
  Step();
  // A lifted finger stays in the list for the one frame that reports Ended, so both touches count
  // here. A frame later it is gone and finger 7 moves from index 1 to index 0, so an index does
  // not identify a finger across frames.
  ASSERT_EQ(input().TouchCount(), 2);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(input().GetTouch(1).phase, TouchPhase::Began);
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).fingerId, 7);

  // A cancelled touch leaves the same way as a lifted one: one frame with its final phase, then
  // removal.
  input().TouchCancel(7);
  Step();
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Canceled);
  Step();
  EXPECT_EQ(input().TouchCount(), 0);
}

TEST_F(InputTest, AQuickClickBeginsInOneFrameAndEndsInTheNext) {
  input().TouchDown(0, {10, 20});
  // The lift is held back a frame, as with a tapped key, so that code looking for Began and code
  // looking for Ended each get a frame of their own.
  input().TouchUp(0, {10, 20});
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
  Step();
  EXPECT_EQ(input().TouchCount(), 0);
}

TEST_F(InputTest, TheLeftMouseButtonIsTouchZero) {
  input().MouseMove({300, 200});
  Step();
  EXPECT_EQ(input().TouchCount(), 0);  // moving without a press is no touch
  // The button event carries no position, so the touch begins where the last MouseMove left the
  // pointer, at (300, 200).
  input().MouseButton(0, true);
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).fingerId, 0);
  EXPECT_EQ(input().GetTouch(0).position, Vec2(300, 200));
  EXPECT_TRUE(input().GetKeyDown(KeyCode::Mouse0));
  input().MouseMove({310, 190});
  Step();
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Moved);
  // From (300, 200) to (310, 190) gives (10, -10).
  EXPECT_EQ(input().GetTouch(0).deltaPosition, Vec2(10, -10));
  EXPECT_EQ(input().MousePosition(), Vec2(310, 190));
  input().MouseButton(1, true);  // the right button is a key, not a touch
  input().MouseButton(0, false);
  Step();
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(input().GetKey(KeyCode::Mouse1));
  EXPECT_TRUE(input().GetKeyUp(KeyCode::Mouse0));
  Step();
  EXPECT_EQ(input().TouchCount(), 0);
}

TEST_F(InputTest, GetTouchOutOfRangeIsLoggedAndHarmless) {
  testing_support::LogCapture logCapture;
  // The log's counts are not tied to this test, so the check compares against the number of errors
  // before the call.
  const size_t errors = Log::Count(LogLevel::Error);
  const Touch t = input().GetTouch(0);
  // A finger id of -1 marks the placeholder returned for an index with no touch.
  EXPECT_EQ(t.fingerId, -1);
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
}

TEST_F(InputTest, JoysticksPluggedAndUnpluggedKeepTheirSlots) {
  EXPECT_TRUE(input().JoystickNames().empty());
  EXPECT_EQ(PlugController("Xbox Wireless Controller"), 0);
  EXPECT_EQ(PlugController("Sony PLAYSTATION(R)3 Controller"), 1);
  Step();
  EXPECT_EQ(input().JoystickNames(),
            (std::vector<std::string>{"Xbox Wireless Controller", "Sony PLAYSTATION(R)3 Controller"}));
  // The slot keeps its place in the list with an empty name, so the second pad stays at index 1.
  // Code that stores a slot number relies on this.
  input().DisconnectJoystick(0);
  Step();
  EXPECT_EQ(input().JoystickNames(), (std::vector<std::string>{"", "Sony PLAYSTATION(R)3 Controller"}));
  EXPECT_FALSE(input().IsJoystickConnected(0));
  EXPECT_EQ(PlugController("Amazon Fire Game Controller"), 0);  // the empty slot is reused
  EXPECT_EQ(PlugController(""), 2);                             // a nameless pad still gets a name
  EXPECT_FALSE(input().JoystickNames()[2].empty());
}

TEST_F(InputTest, JoystickButtonsAreKeysWithEdges) {
  const int pad = PlugController("Pad");
  const int other = PlugController("Other");
  input().SetJoystickButton(other, GamepadButton::South, true);
  Step();
  EXPECT_TRUE(input().GetJoystickButton(other, GamepadButton::South));
  // A slot of -1 builds the key that answers for any pad. Only the second pad is pressed, so this
  // key and that pad's own key go down while the first pad's key stays up.
  EXPECT_TRUE(input().GetKeyDown(JoystickKey(-1, 0)));  // any joystick's button 0
  EXPECT_TRUE(input().GetKeyDown(JoystickKey(other, 0)));
  EXPECT_FALSE(input().GetKey(JoystickKey(pad, 0)));
  EXPECT_TRUE(input().AnyKeyDown());
  Step();
  EXPECT_TRUE(input().GetKey(KeyCode::JoystickButton0));
  EXPECT_FALSE(input().GetKeyDown(KeyCode::JoystickButton0));
  input().SetJoystickButton(other, GamepadButton::South, false);
  Step();
  // The key codes of neighbouring slots lie kJoystickButtonsPerSlot apart, and Joystick1Button0
  // belongs to slot 0, so adding one stride gives the same button on slot 1.
  EXPECT_TRUE(input().GetKeyUp(KeyCode::Joystick1Button0 + kJoystickButtonsPerSlot));  // slot 1, button 0
  // Unplugging releases everything on that pad.
  input().SetJoystickAxis(pad, GamepadAxis::LeftX, 0.8f);
  input().SetJoystickButton(pad, GamepadButton::DpadLeft, true);
  Step();
  EXPECT_FLOAT_EQ(input().GetJoystickAxis(pad, GamepadAxis::LeftX), 0.8f);
  input().DisconnectJoystick(pad);
  Step();
  EXPECT_EQ(input().GetJoystickAxis(pad, GamepadAxis::LeftX), 0.0f);
  EXPECT_FALSE(input().GetKey(JoystickKey(pad, static_cast<int>(GamepadButton::DpadLeft))));
}

TEST_F(InputTest, KeyAxisSmoothingFollowsSensitivityGravityAndSnap) {
  SetFrameTime(0.1);  // sensitivity and gravity 3/s: 0.3 per frame
  input().PressKey(KeyCode::RightArrow);
  Step();
  EXPECT_NEAR(input().GetAxis("Horizontal"), 0.3f, 1e-5f);
  EXPECT_EQ(input().GetAxisRaw("Horizontal"), 1.0f);
  // Three more steps would reach 0.3 + 0.9 = 1.2 without the cap.
  Step(3);
  EXPECT_NEAR(input().GetAxis("Horizontal"), 1.0f, 1e-5f);  // capped at 1
  input().ReleaseKey(KeyCode::RightArrow);
  Step();
  EXPECT_NEAR(input().GetAxis("Horizontal"), 0.7f, 1e-5f);  // gravity pulls back
  EXPECT_EQ(input().GetAxisRaw("Horizontal"), 0.0f);
  // The value is 0.7 here. The snap drops it to 0 before the step of 0.3 the other way, giving
  // -0.3; without it the result would be 0.4.
  input().PressKey(KeyCode::A);  // the other direction snaps through zero first
  Step();
  EXPECT_NEAR(input().GetAxis("Horizontal"), -0.3f, 1e-5f);
  // A is still held, so the raw value is 0 and gravity takes over: -0.3 moves 0.3 towards zero and
  // stops there.
  input().PressKey(KeyCode::D);  // both directions cancel
  Step();
  EXPECT_EQ(input().GetAxisRaw("Horizontal"), 0.0f);
  EXPECT_NEAR(input().GetAxis("Horizontal"), 0.0f, 1e-5f);
}

TEST_F(InputTest, AxesSmoothInRealTimeWhileTheGameIsPaused) {
  world().time().timeScale = 0.0f;
  SetFrameTime(0.1);
  input().PressKey(KeyCode::W);
  Step();
  // One frame of 0.1 s at 3 per second gives 0.3, the same as in a running game, though game time
  // does not advance at a time scale of 0.
  EXPECT_NEAR(input().GetAxis("Vertical"), 0.3f, 1e-5f);
}

TEST_F(InputTest, JoystickAxisRowsUseTheDeadZoneAndTheLargestRowWins) {
  const int pad = PlugController("Pad");
  struct Case {
    float stick;
    float expected;  // default dead zone 0.19, rescaled to keep the full range
  };
  // Past the dead zone the value is (|stick| - 0.19) / (1 - 0.19) with the stick's sign kept, so
  // 0.595 gives 0.405 / 0.81 = 0.5. A stick exactly at 0.19 still reads 0.
  for (const Case c :
       {Case{0.1f, 0.0f}, Case{-0.19f, 0.0f}, Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{0.595f, 0.5f}}) {
    input().SetJoystickAxis(pad, GamepadAxis::LeftX, c.stick);
    Step();
    SCOPED_TRACE(c.stick);
    EXPECT_NEAR(input().GetAxisRaw("Horizontal"), c.expected, 1e-5f);
    // The smoothed value equals the raw one after a single step, even for the jump from 1 to -1,
    // so stick rows are not ramped as key rows are.
    EXPECT_NEAR(input().GetAxis("Horizontal"), c.expected, 1e-5f);
  }
  // Stick up (negative Y) is Vertical +1; a held key beats a smaller stick value.
  input().SetJoystickAxis(pad, GamepadAxis::LeftY, -1.0f);
  Step();
  EXPECT_NEAR(input().GetAxis("Vertical"), 1.0f, 1e-5f);
  // This stick position is worth about (0.4 - 0.19) / 0.81 = 0.26 on Vertical, against -1 from the
  // held key once its row has ramped up. The larger magnitude wins, sign included; the two are not
  // added.
  input().SetJoystickAxis(pad, GamepadAxis::LeftY, -0.4f);
  input().PressKey(KeyCode::DownArrow);
  // Many frames, because the key row starts to win only after its ramp has passed the stick's
  // value.
  Step(60);
  EXPECT_NEAR(input().GetAxis("Vertical"), -1.0f, 1e-5f);
}

TEST_F(InputTest, CustomTablesScriptedAxesAndNamedButtons) {
  // The first key list drives an axis negative and the second positive; Fire has only positive
  // keys. Setting a table replaces the previous one, so the default Horizontal axis is gone.
  input().SetAxisTable({AxisBinding::Keys("Fire", {}, {KeyCode::Space, KeyCode::JoystickButton0}),
                        AxisBinding::Keys("Throttle", {KeyCode::S}, {KeyCode::W}, 1.0f, 10.0f, false)});
  EXPECT_FALSE(input().HasAxis("Horizontal"));
  input().PressKey(KeyCode::Space);
  Step();
  EXPECT_TRUE(input().GetButton("Fire"));
  EXPECT_TRUE(input().GetButtonDown("Fire"));
  Step();
  EXPECT_TRUE(input().GetButton("Fire"));
  EXPECT_FALSE(input().GetButtonDown("Fire"));
  input().ReleaseKey(KeyCode::Space);
  Step();
  EXPECT_TRUE(input().GetButtonUp("Fire"));
  // A scripted value stands in for the axis until cleared.
  input().SetScriptedAxis("Throttle", 0.25f);
  Step();
  EXPECT_EQ(input().GetAxis("Throttle"), 0.25f);
  EXPECT_EQ(input().GetAxisRaw("Throttle"), 0.25f);
  input().ClearScriptedAxis("Throttle");
  // Clearing takes effect without a Step. The axis falls back to its keys, and none is held.
  EXPECT_EQ(input().GetAxis("Throttle"), 0.0f);
  // An unknown name reads 0 and is logged once.
  testing_support::LogCapture logCapture;
  const size_t warnings = Log::Count(LogLevel::Warning);
  // The two lookups go through different methods but share the record of names already reported,
  // so together they add one warning.
  EXPECT_EQ(input().GetAxis("Nope"), 0.0f);
  EXPECT_FALSE(input().GetButton("Nope"));
  EXPECT_EQ(Log::Count(LogLevel::Warning), warnings + 1);
}

TEST_F(InputTest, AccelerationIsNeutralUntilTilted) {
  EXPECT_EQ(input().Acceleration(), Vec3(0, 0, -1));
  input().SetTiltDegrees(30.0f);
  // The tilt turns gravity about one axis: x = sin 30° = 0.5 and z = -cos 30° = -0.866.
  // Acceleration changes at once, with no Step in between.
  EXPECT_NEAR(input().Acceleration().x, 0.5f, 1e-5f);
  EXPECT_NEAR(input().Acceleration().z, -0.8660254f, 1e-5f);
  EXPECT_EQ(input().RestAcceleration(), Vec3(0, 0, -1)) << "the simulated tilt is no hold";
  // A reading set directly takes the place of the simulated tilt and, unlike the tilt, also shows
  // up as the rest value.
  input().SetAcceleration({0.1f, 0.2f, 0.9f});
  EXPECT_EQ(input().Acceleration(), Vec3(0.1f, 0.2f, 0.9f));
  EXPECT_EQ(input().RestAcceleration(), Vec3(0.1f, 0.2f, 0.9f));
}

TEST_F(InputTest, ReleaseAllLetsGoOfKeysAndTouches) {
  input().PressKey(KeyCode::UpArrow);
  input().TouchDown(1, {1, 1});
  Step();
  // Keys let go with their usual up edge, but touches end as Canceled and not Ended, so a
  // component can tell a lost finger from a deliberate lift.
  input().ReleaseAll();
  Step();
  EXPECT_FALSE(input().GetKey(KeyCode::UpArrow));
  EXPECT_TRUE(input().GetKeyUp(KeyCode::UpArrow));
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, FixtureHelpersDriveAComponent) {
  KeyProbe* probe = nullptr;
  Build([&](World& w) { probe = w.CreateObject("probe")->AddComponent<KeyProbe>(KeyCode::Space); });
  // Three held frames with a single down edge. The sums below count bools as 0 or 1, so samples
  // taken after the release add nothing to either.
  HoldKey(KeyCode::Space, 3);
  int downs = 0, helds = 0;
  for (const auto& s : probe->seen) {
    downs += s.down;
    helds += s.held;
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(helds, 3);
  Drag({0, 0}, {100, 0}, 4);
  EXPECT_EQ(input().TouchCount(), 1);  // the Ended frame
  EXPECT_EQ(input().GetTouch(0).position, Vec2(100, 0));
}

TEST_F(InputTest, ReleaseAllAlsoLetsGoOfPressesNotYetApplied) {
  // The window loses the focus in the same pump that brought the presses: no
  // release will ever come from the device for them.
  input().PressKey(KeyCode::W);
  input().MouseButton(0, true);
  input().TouchDown(4, {10, 10});
  // The presses are still queued and no frame has seen them, so releasing only what is currently
  // held would miss them and leave them stuck once applied.
  input().ReleaseAll();
  Step();
  // A press and release queued together can spread over two frames, so the state is checked after
  // three, when any remaining edges and final touch phases have passed.
  Step(2);
  EXPECT_FALSE(input().GetKey(KeyCode::W));
  EXPECT_FALSE(input().GetKey(KeyCode::Mouse0));
  EXPECT_EQ(input().TouchCount(), 0);
  EXPECT_FALSE(input().AnyKey());
  // The next click after the focus comes back is a fresh touch.
  input().MouseButton(0, true);
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
}

TEST_F(InputTest, UnpluggingAPadMidPressReleasesItsButtonsWithAnUpEdge) {
  // Fire is bound to button 0 of slot 0, the slot the first plugged pad gets.
  input().SetAxisTable({AxisBinding::Keys("Fire", {}, {JoystickKey(0, 0)})});
  const int pad = PlugController("Pad");
  input().SetJoystickButton(pad, GamepadButton::South, true);
  // The second frame moves past the down edge, so the button is plainly held when the pad goes
  // away.
  Step(2);
  ASSERT_TRUE(input().GetKey(JoystickKey(pad, 0)));
  input().DisconnectJoystick(pad);
  Step();
  struct Case {
    KeyCode key;
  };
  // The pad's own key and the any-pad key are checked separately, as both have to see the release.
  for (const Case c : {Case{JoystickKey(pad, 0)}, Case{JoystickKey(-1, 0)}}) {
    SCOPED_TRACE(KeyName(c.key));
    EXPECT_FALSE(input().GetKey(c.key));
    EXPECT_FALSE(input().GetKeyDown(c.key));
    EXPECT_TRUE(input().GetKeyUp(c.key));
  }
  EXPECT_TRUE(input().GetButtonUp("Fire"));
  EXPECT_FALSE(input().AnyKey());
  // The up edge caused by unplugging lasts one frame, like that of an ordinary release.
  Step();
  EXPECT_FALSE(input().GetKeyUp(JoystickKey(pad, 0)));
  // A pad plugged into the freed slot starts with nothing pressed.
  EXPECT_EQ(PlugController("Pad"), pad);
  Step();
  EXPECT_FALSE(input().GetKey(JoystickKey(pad, 0)));
  EXPECT_FALSE(input().GetKeyUp(JoystickKey(pad, 0)));
}

TEST_F(InputTest, GamepadAxesPerSlotForAControllerTable) {
  input().SetAxisTable(GamepadAxisBindings());
  PlugController("First Pad");
  const int pad = PlugController("Second Pad");  // slot 1: "Joystick2 ..."
  // Slots count from 0 but the names count from 1, so slot 1 is "Joystick2". A slot of -1 gives
  // the name without a number, which covers all pads.
  EXPECT_EQ(GamepadAxisName(pad, "DpadLeft"), "Joystick2 DpadLeft");
  EXPECT_EQ(GamepadAxisName(-1, "RightTrigger"), "Joystick RightTrigger");
  input().SetJoystickAxis(pad, GamepadAxis::LeftX, -1.0f);
  // The same dead zone turns 0.595 into 0.5. The sign is kept here, while the default Vertical
  // axis flips the stick's Y.
  input().SetJoystickAxis(pad, GamepadAxis::LeftY, 0.595f);
  input().SetJoystickAxis(pad, GamepadAxis::RightTrigger, 1.0f);
  input().SetJoystickButton(pad, GamepadButton::DpadLeft, true);
  Step();
  struct Case {
    const char* name;
    float expected;
  };
  // The unnumbered rows follow the second pad although the first is at rest. Joystick8 has rows
  // too with no pad in that slot, so its axes exist and read 0.
  for (const Case c :
       {Case{"Joystick2 LeftX", -1.0f}, Case{"Joystick2 LeftY", 0.5f}, Case{"Joystick2 RightX", 0.0f},
        Case{"Joystick2 RightTrigger", 1.0f}, Case{"Joystick2 LeftTrigger", 0.0f}, Case{"Joystick2 DpadLeft", 1.0f},
        Case{"Joystick2 DpadRight", 0.0f}, Case{"Joystick1 LeftX", 0.0f}, Case{"Joystick1 DpadLeft", 0.0f},
        Case{"Joystick LeftX", -1.0f}, Case{"Joystick RightTrigger", 1.0f}, Case{"Joystick DpadLeft", 1.0f},
        Case{"Joystick8 DpadLeft", 0.0f}}) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(input().HasAxis(c.name));
    EXPECT_NEAR(input().GetAxis(c.name), c.expected, 1e-5f);
    // Raw and smoothed agree after one frame for the d-pad as well, so its button rows jump
    // straight to 1.
    EXPECT_NEAR(input().GetAxisRaw(c.name), c.expected, 1e-5f);
  }
  // A held d-pad reads the same every frame (a menu sees one step), and 0 as
  // soon as it is let go.
  for (int i = 0; i < 3; ++i) {
    Step();
    EXPECT_EQ(input().GetAxis("Joystick2 DpadLeft"), 1.0f);
  }
  input().SetJoystickButton(pad, GamepadButton::DpadLeft, false);
  Step();
  EXPECT_EQ(input().GetAxis("Joystick2 DpadLeft"), 0.0f);
  EXPECT_EQ(input().GetAxis("Joystick DpadLeft"), 0.0f);
}

TEST_F(InputTest, AnInfinitelyFastKeyRowFollowsItsKeysAtOnce) {
  const float instant = std::numeric_limits<float>::infinity();
  input().SetAxisTable({AxisBinding::Keys("Menu", {KeyCode::UpArrow}, {KeyCode::DownArrow}, instant, instant)});
  // In IEEE arithmetic infinity times zero is NaN, so with these rates and a frame time of 0 the
  // usual rate × time step has no usable result.
  SetFrameTime(0.0);  // even a frame that takes no time
  input().PressKey(KeyCode::DownArrow);
  Step();
  EXPECT_EQ(input().GetAxis("Menu"), 1.0f);
  input().ReleaseKey(KeyCode::DownArrow);
  // The opposite key takes the axis from 1 to -1 in a single frame, with no stop at zero in
  // between.
  input().PressKey(KeyCode::UpArrow);
  Step();
  EXPECT_EQ(input().GetAxis("Menu"), -1.0f);
  input().ReleaseKey(KeyCode::UpArrow);
  Step();
  EXPECT_EQ(input().GetAxis("Menu"), 0.0f);
}
