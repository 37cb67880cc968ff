// The SDL controller backend against a virtual SDL game controller: plugged in,
// named, read through the controller database's layout, rumbled and unplugged
// while frames run. Skips when SDL's controller subsystem cannot start.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/sdl/SdlInput.h"

// SDL's controller start-up may talk to D-Bus, which keeps a buffer until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

using namespace engine;

namespace {

// Plain globals, because SDL calls RecordRumble as a bare function and Attach leaves the
// descriptor's user data null. Nothing resets them between tests, and one test expects a count of
// exactly 1, so another test that rumbles has to allow for that.
int g_rumbles = 0;
Uint16 g_lastRumble = 0;

// Stands in for the pad's motors. Only the low-frequency strength is kept, and returning 0 tells
// SDL that the device accepted the rumble.
int SDLCALL RecordRumble(void*, Uint16 low, Uint16) {
  ++g_rumbles;
  g_lastRumble = low;
  return 0;
}

// Joins a World, the InputSystem installed in it, the SDL backend and at most one open virtual
// device. input_ and joystick_ are raw pointers: the first stays usable only while world_ lives,
// the second has to be closed by hand.
class SdlControllerTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp at once, so the pump is not hooked up and the test body does not
  // run. TearDown still does, which is why it has to cope with a null joystick_.
  void SetUp() override {
    world_ = std::make_unique<World>();
    input_ = &InputSystem::Install(*world_);
    sdl_ = std::make_unique<SdlInput>(*input_);
    if (!sdl_->Ok()) GTEST_SKIP() << "SDL game controllers unavailable: " << SDL_GetError();
    sdl_->DriveInputPump();
  }
  // A test that stops early at an ASSERT leaves its stick open, so it is closed here. The backend
  // goes before the world because it was built on the InputSystem installed there.
  void TearDown() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    sdl_.reset();
    world_.reset();
  }
  // Attaches a virtual pad and opens it so the test can move its sticks. Keep
  // family words ("Xbox") out of a virtual pad's name: SDL then picks a
  // layout by name whose d-pad is a hat the virtual pad does not have.
  int Attach(const char* name, SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER, int axes = 3, int hats = 0) {
    // Only the game controller type gets the full pad layout. For other types the axes argument
    // counts, and there are four buttons, numbered 0 to 3.
    const bool pad = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = type;
    // With one axis and one button for each SDL controller constant, a test can use the
    // SDL_CONTROLLER_* values directly as indices into the virtual device.
    desc.naxes = pad ? SDL_CONTROLLER_AXIS_MAX : axes;
    desc.nbuttons = pad ? SDL_CONTROLLER_BUTTON_MAX : 4;
    desc.nhats = hats;
    desc.name = name;
    desc.Rumble = RecordRumble;
    // This is a device index, which Detach needs later, and not the instance id that SDL puts in
    // its events. The checks below are EXPECT and not ASSERT because a fatal assertion cannot be
    // used in a function that returns a value.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    // The virtual pad's mapping reads its trigger axes over the full range;
    // at rest they sit at the bottom, as a real pad's do.
    if (pad && joystick_) {
      SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
      SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    return index;
  }
  // Clears joystick_ so that TearDown does not close it a second time. The Frame at the end lets
  // the input system notice the loss, so key releases caused by the unplugging can be checked
  // right after this returns.
  void Detach(int index) {
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(index);
    Frame();
  }
  // A keyboard event as SDL delivers it.
  void Key(SDL_Keycode sym, bool down, bool repeat = false) {
    // The event goes straight to the backend and not through SDL's queue, so it takes effect in
    // the order of the calls. Scancode and modifiers stay zero, which leaves the key symbol as the
    // only thing that identifies the key.
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    EXPECT_TRUE(sdl_->HandleEvent(e));
  }
  // Values set on the virtual device reach input_ during a tick, so the tests set the state, call
  // Frame and only then check.
  void Frame() { world_->Tick(1.0 / 60.0); }

  std::unique_ptr<World> world_;
  InputSystem* input_ = nullptr;
  std::unique_ptr<SdlInput> sdl_;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace

TEST_F(SdlControllerTest, AVirtualPadIsNamedReadAndUnplugged) {
  const int index = Attach("Virtual Test Pad");
  // The pad gets its slot during this tick; before it there is no name or slot to ask for.
  Frame();
  ASSERT_EQ(input_->JoystickSlotCount(), 1);
  EXPECT_EQ(input_->JoystickNames()[0], "Virtual Test Pad");

  // The two ends of the signed 16-bit range are not symmetric, yet 32767 has to read as 1 and
  // -32768 as a full deflection the other way.
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  Frame();
  EXPECT_NEAR(input_->GetJoystickAxis(0, GamepadAxis::LeftX), 1.0f, 1e-4f);
  // The fixture sets no axis table, so these two names come from the default one. SDL counts stick
  // up as negative, and the table turns the sign: raw -32768 on the Y axis reads as +1 for
  // Vertical.
  EXPECT_NEAR(input_->GetAxisRaw("Horizontal"), 1.0f, 1e-4f);
  EXPECT_NEAR(input_->GetAxisRaw("Vertical"), 1.0f, 1e-4f);  // stick up
  EXPECT_TRUE(input_->GetJoystickButton(0, GamepadButton::South));
  // The same press seen as a key code. GetKeyDown holds for the frame of the press, so this has to
  // be checked before another Frame.
  EXPECT_TRUE(input_->GetKeyDown(JoystickKey(0, static_cast<int>(GamepadButton::South))));
  EXPECT_TRUE(input_->GetJoystickButton(0, GamepadButton::DpadLeft));
  EXPECT_FALSE(input_->GetJoystickButton(0, GamepadButton::East));

  // The request reaches the device during the call, with no Frame in between. Full strength 1.0
  // arrives as 65535, the top of SDL's unsigned 16-bit range.
  EXPECT_TRUE(input_->Rumble(1.0f, 50));
  EXPECT_EQ(g_rumbles, 1);
  EXPECT_EQ(g_lastRumble, 65535);

  // Detach's steps are written out here so that the result of the detaching can be asserted.
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  Frame();
  // The slot outlives its pad: the list keeps one entry, now with an empty name, and does not
  // shrink to nothing.
  EXPECT_EQ(input_->JoystickNames(), std::vector<std::string>{""});
  EXPECT_FALSE(input_->GetJoystickButton(0, GamepadButton::South));
  EXPECT_FALSE(input_->Rumble(1.0f, 50));  // nothing left to rumble
}

TEST_F(SdlControllerTest, AJoystickTheDatabaseDoesNotKnowIsStillListedAndRead) {
  const int index = Attach("Cockpit Flight Stick", SDL_JOYSTICK_TYPE_FLIGHT_STICK);
  // Guards the premise of the test. If SDL had a mapping for this device, it would be read through
  // the controller layout and the raw order below would not be exercised.
  ASSERT_FALSE(SDL_IsGameController(index));
  Frame();
  ASSERT_EQ(input_->JoystickNames(), std::vector<std::string>{"Cockpit Flight Stick"});
  // Raw axis 1 comes out as LeftY and raw button 3 as pad key 3, both by position alone. The sign
  // stays as the device gives it, so -32768 reads as -1.
  SDL_JoystickSetVirtualAxis(joystick_, 1, -32768);
  SDL_JoystickSetVirtualButton(joystick_, 3, 1);
  Frame();
  EXPECT_NEAR(input_->GetJoystickAxis(0, GamepadAxis::LeftY), -1.0f, 1e-4f);  // in the device's own order
  EXPECT_TRUE(input_->GetKeyDown(JoystickKey(0, 3)));
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  SDL_JoystickDetachVirtual(index);
  Frame();
  EXPECT_FALSE(input_->IsJoystickConnected(0));
}

TEST_F(SdlControllerTest, TriggersRestAtZeroAndReadOneFullyPulled) {
  const int index = Attach("Virtual Test Pad");
  // Replaces the whole axis table with this one binding, so the trigger is checked both as a pad
  // axis and through a named axis.
  input_->SetAxisTable({AxisBinding::Joystick("Throttle", GamepadAxis::RightTrigger)});
  Frame();
  // Attach has put both triggers at -32768, which must read as exactly 0. An axis scaled like a
  // stick would read -1 here.
  EXPECT_EQ(input_->GetJoystickAxis(0, GamepadAxis::LeftTrigger), 0.0f);
  EXPECT_EQ(input_->GetJoystickAxis(0, GamepadAxis::RightTrigger), 0.0f);
  EXPECT_EQ(input_->GetAxis("Throttle"), 0.0f);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  Frame();
  EXPECT_NEAR(input_->GetJoystickAxis(0, GamepadAxis::RightTrigger), 1.0f, 1e-4f);
  EXPECT_NEAR(input_->GetAxis("Throttle"), 1.0f, 1e-4f);
  Detach(index);
}

TEST_F(SdlControllerTest, AnUnknownPadsTriggerRestingAtTheBottomReadsZeroToOne) {
  // Unknown to the database: its raw axes in the device's order, the third
  // one a trigger that rests at the bottom of its range.
  const int index = Attach("Generic USB Gamepad", SDL_JOYSTICK_TYPE_UNKNOWN, 6);
  ASSERT_FALSE(SDL_IsGameController(index));
  // SDL takes an axis's resting value when the device is opened.
  SDL_JoystickSetVirtualAxis(joystick_, 2, -32768);
  // Attach opened the device while the axis was still at 0. Closing and reopening it makes SDL
  // take -32768 as the resting value, and this has to happen before the first Frame, in which the
  // input system picks the device up.
  SDL_JoystickClose(joystick_);
  joystick_ = SDL_JoystickOpen(index);
  Frame();
  ASSERT_TRUE(input_->IsJoystickConnected(0));
  struct Case {
    Sint16 raw;
    float expected;
  };
  // The expected value is (raw + 32768) / 65535: raw 0 gives 0.500008, within the tolerance of
  // 0.5. The last case goes back to the bottom to show that a pulled trigger returns to 0.
  for (const Case c : {Case{-32768, 0.0f}, Case{0, 0.5f}, Case{32767, 1.0f}, Case{-32768, 0.0f}}) {
    SDL_JoystickSetVirtualAxis(joystick_, 2, c.raw);
    Frame();
    SCOPED_TRACE(c.raw);
    // Without a mapping the third raw axis is read under the name RightX, even though it behaves
    // as a trigger here.
    EXPECT_NEAR(input_->GetJoystickAxis(0, GamepadAxis::RightX), c.expected, 1e-4f);
  }
  // The sticks, resting in the middle, keep their full range.
  SDL_JoystickSetVirtualAxis(joystick_, 0, -32768);
  // Axis 0 was at 0 when the device was opened, so its bottom end reads -1, where the same raw
  // value on axis 2 reads 0.
  Frame();
  EXPECT_NEAR(input_->GetJoystickAxis(0, GamepadAxis::LeftX), -1.0f, 1e-4f);
  Detach(index);
}

TEST_F(SdlControllerTest, AnUnknownPadsHatIsItsDpad) {
  const int index = Attach("Generic USB Gamepad", SDL_JOYSTICK_TYPE_UNKNOWN, 2, 1);
  ASSERT_FALSE(SDL_IsGameController(index));
  Frame();
  // SDL's diagonal hat values are the bits of two directions combined, so one hat position has to
  // hold two d-pad buttons at once.
  SDL_JoystickSetVirtualHat(joystick_, 0, SDL_HAT_LEFTUP);
  Frame();
  EXPECT_TRUE(input_->GetJoystickButton(0, GamepadButton::DpadLeft));
  EXPECT_TRUE(input_->GetJoystickButton(0, GamepadButton::DpadUp));
  EXPECT_FALSE(input_->GetJoystickButton(0, GamepadButton::DpadRight));
  EXPECT_FALSE(input_->GetJoystickButton(0, GamepadButton::DpadDown));
  EXPECT_TRUE(input_->GetKeyDown(JoystickKey(0, static_cast<int>(GamepadButton::DpadLeft))));
  // The hat jumps to the opposite corner without passing the centre, so a single frame has to
  // carry the releases of the old pair and the presses of the new one.
  SDL_JoystickSetVirtualHat(joystick_, 0, SDL_HAT_RIGHTDOWN);
  Frame();
  EXPECT_TRUE(input_->GetKeyUp(JoystickKey(0, static_cast<int>(GamepadButton::DpadLeft))));
  EXPECT_TRUE(input_->GetJoystickButton(0, GamepadButton::DpadRight));
  EXPECT_TRUE(input_->GetJoystickButton(0, GamepadButton::DpadDown));
  SDL_JoystickSetVirtualHat(joystick_, 0, SDL_HAT_CENTERED);
  Frame();
  EXPECT_FALSE(input_->AnyKey());
  Detach(index);
}

TEST_F(SdlControllerTest, KeyEventsReadTheSameAsScriptedKeys) {
  // One script, fed as SDL events to one input system and as calls to another.
  World scriptedWorld;
  // The second system lives in its own world, so neither sees the other's input. Both worlds are
  // ticked once per script frame with the same step.
  InputSystem* scripted = &InputSystem::Install(scriptedWorld);
  struct Feed {
    SDL_Keycode sym;
    bool down;
    bool repeat;
  };
  // Each inner list is one frame. The empty frames let the down and up edges of the frame before
  // run out.
  const std::vector<std::vector<Feed>> frames = {
      {{SDLK_w, true, false}},
      {{SDLK_w, true, true}, {SDLK_w, true, true}},  // the key repeating while held
      {},
      {{SDLK_w, false, false}},
      {{SDLK_ESCAPE, true, false}, {SDLK_ESCAPE, false, false}},  // the back key tapped
      {{SDLK_w, true, false}, {SDLK_w, true, true}, {SDLK_w, false, false}},
      {},
      {}};
  for (size_t f = 0; f < frames.size(); ++f) {
    for (const Feed& e : frames[f]) {
      Key(e.sym, e.down, e.repeat);
      // The scripted side uses the backend's own translation, so this test compares only how
      // events are handled. The key table is checked on its own in KeysMapToTheirCodes.
      const KeyCode k = SdlInput::TranslateKey(e.sym);
      if (e.down)
        scripted->PressKey(k);  // a scripted press while held is ignored like a repeat
      else
        scripted->ReleaseKey(k);
    }
    Frame();
    scriptedWorld.Tick(1.0 / 60.0);
    for (KeyCode k : {KeyCode::W, KeyCode::Escape}) {
      SCOPED_TRACE("frame " + std::to_string(f) + " " + KeyName(k));
      EXPECT_EQ(input_->GetKey(k), scripted->GetKey(k));
      EXPECT_EQ(input_->GetKeyDown(k), scripted->GetKeyDown(k));
      EXPECT_EQ(input_->GetKeyUp(k), scripted->GetKeyUp(k));
    }
    // These two checks use fixed answers, since the comparison above would also pass if both
    // systems were wrong in the same way. In frame 4 Escape goes down and up before the tick, and
    // the press must still show.
    if (f == 1) EXPECT_FALSE(input_->GetKeyDown(KeyCode::W)) << "a repeat is no new press";
    if (f == 4) EXPECT_TRUE(input_->GetKeyDown(KeyCode::Escape));
  }
}

TEST_F(SdlControllerTest, APadUnpluggedMidPressReleasesItsButtonAndStick) {
  const int index = Attach("Virtual Test Pad");
  // Gives each pad axis and button a named axis, so a button such as DpadRight can be read as 0 or
  // 1. Names starting with Joystick1 belong to slot 0.
  input_->SetAxisTable(GamepadAxisBindings());
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  Frame();
  ASSERT_TRUE(input_->GetKey(JoystickKey(0, 0)));
  ASSERT_EQ(input_->GetAxis("Joystick1 DpadRight"), 1.0f);
  // Nothing is set back to rest first: the button, the d-pad and both axes are still held when the
  // device goes.
  Detach(index);
  EXPECT_EQ(input_->JoystickNames(), std::vector<std::string>{""});
  EXPECT_FALSE(input_->GetKey(JoystickKey(0, 0)));
  // The release edge shows in the very tick that Detach runs, so code waiting for a key up is not
  // left hanging.
  EXPECT_TRUE(input_->GetKeyUp(JoystickKey(0, 0)));
  for (const char* axis : {"Joystick1 DpadRight", "Joystick1 LeftX", "Joystick1 RightTrigger", "Joystick LeftX"}) {
    SCOPED_TRACE(axis);
    EXPECT_EQ(input_->GetAxis(axis), 0.0f);
  }
  EXPECT_FALSE(input_->AnyKey());
}

TEST_F(SdlControllerTest, PadStateReadsTheSameAsScriptedPadState) {
  World scriptedWorld;
  InputSystem* scripted = &InputSystem::Install(scriptedWorld, {.axes = GamepadAxisBindings()});
  // The same table the scripted system was given at Install, so differences below can only come
  // from the pad state.
  input_->SetAxisTable(GamepadAxisBindings());
  const int index = Attach("Virtual Test Pad");
  const int slot = scripted->ConnectJoystick("Virtual Test Pad");
  struct State {
    bool south;
    bool dpadDown;
    float trigger;  // 0..1
  };
  // The third state repeats the second to check that holding gives no new press. The next two let
  // go of the button and the d-pad at different times, so that they cannot be mixed up.
  const std::vector<State> frames = {{false, false, 0.0f}, {true, true, 1.0f},  {true, true, 1.0f},
                                     {false, true, 0.5f},  {true, false, 0.0f}, {false, false, 0.0f}};
  for (size_t f = 0; f < frames.size(); ++f) {
    const State& st = frames[f];
    SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, st.south);
    SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_DOWN, st.dpadDown);
    // Maps 0..1 onto the full signed range: 0 gives -32768, 1 gives 32767, and 0.5 gives -0.5,
    // which the cast cuts to 0. Half therefore reads back slightly off 0.5, which the 1e-3
    // tolerance below allows for.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                               static_cast<Sint16>(-32768.0f + st.trigger * 65535.0f));
    scripted->SetJoystickButton(slot, GamepadButton::South, st.south);
    scripted->SetJoystickButton(slot, GamepadButton::DpadDown, st.dpadDown);
    scripted->SetJoystickAxis(slot, GamepadAxis::RightTrigger, st.trigger);
    Frame();
    scriptedWorld.Tick(1.0 / 60.0);
    SCOPED_TRACE("frame " + std::to_string(f));
    for (KeyCode k :
         {JoystickKey(0, 0), JoystickKey(-1, 0), JoystickKey(0, static_cast<int>(GamepadButton::DpadDown))}) {
      EXPECT_EQ(input_->GetKey(k), scripted->GetKey(k)) << KeyName(k);
      EXPECT_EQ(input_->GetKeyDown(k), scripted->GetKeyDown(k)) << KeyName(k);
      EXPECT_EQ(input_->GetKeyUp(k), scripted->GetKeyUp(k)) << KeyName(k);
    }
    for (const char* axis : {"Joystick1 DpadDown", "Joystick1 RightTrigger", "Joystick RightTrigger"})
      EXPECT_NEAR(input_->GetAxis(axis), scripted->GetAxis(axis), 1e-3f) << axis;
  }
  Detach(index);
}

TEST_F(SdlControllerTest, FocusLostInTheSamePumpAsAPressLeavesNothingHeld) {
  // No Frame runs between the press and the release, so the press is still waiting for its first
  // tick when ReleaseAll comes.
  Key(SDLK_LSHIFT, true);
  input_->ReleaseAll();  // what the window does when the focus goes
  // Several ticks, so that a press kept back for a later frame would show up as well.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(input_->GetKey(KeyCode::LeftShift));
  EXPECT_FALSE(input_->AnyKey());
}

// Needs no fixture, because TranslateKey is static and the SDLK values are constants; it runs even
// where SDL controllers are unavailable. Two SDL keys share Escape, and a key without a code of
// its own, such as Caps Lock, gives None.
TEST(SdlKeyTranslation, KeysMapToTheirCodes) {
  struct Case {
    int sdl;
    KeyCode key;
  };
  for (const Case c :
       {Case{SDLK_a, KeyCode::A}, Case{SDLK_z, KeyCode::Z}, Case{SDLK_0, KeyCode::Alpha0},
        Case{SDLK_9, KeyCode::Alpha9}, Case{SDLK_UP, KeyCode::UpArrow}, Case{SDLK_LEFT, KeyCode::LeftArrow},
        Case{SDLK_LSHIFT, KeyCode::LeftShift}, Case{SDLK_RSHIFT, KeyCode::RightShift},
        Case{SDLK_RETURN, KeyCode::Return}, Case{SDLK_ESCAPE, KeyCode::Escape}, Case{SDLK_AC_BACK, KeyCode::Escape},
        Case{SDLK_SPACE, KeyCode::Space}, Case{SDLK_F1, KeyCode::F1}, Case{SDLK_F11, KeyCode::F11},
        Case{SDLK_F12, KeyCode::F12}, Case{SDLK_SELECT, KeyCode::Select}, Case{SDLK_CAPSLOCK, KeyCode::None}}) {
    EXPECT_EQ(SdlInput::TranslateKey(c.sdl), c.key) << KeyName(c.key);
  }
}
