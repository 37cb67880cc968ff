/*
 * Feeds keyboard, mouse, touch and controller input from SDL into the InputSystem, and carries
 * rumble requests back to the devices. Keys, pointers and device arrivals or removals come through
 * HandleEvent, while stick and button states are read by PollControllers, so the owner must run
 * both; PumpEvents does so in that order. The map open_ ties an SDL instance id to its open handle
 * and InputSystem slot, and polling, rumble and closing work from it. The life token is checked
 * before input_ is touched from the event, polling and destructor paths, because the input system
 * may go first.
 */
#include "engine/input/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

// If SDL refuses the controller subsystem, the constructor returns early: ok_ stays false and no
// rumble handler is installed, yet the object can still translate keyboard, mouse and touch
// events.
SdlInput::SdlInput(InputSystem& input) : input_(input), inputLife_(input.lifeToken()) {
  // Lets controllers keep reporting while the window does not have the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Warning(std::string("Game controllers are unavailable: ") + SDL_GetError());
    return;
  }
  // Also tells the destructor that there is a successful SDL_InitSubSystem to balance.
  ok_ = true;
  // Controllers already plugged in arrive as SDL_CONTROLLERDEVICEADDED events.
  input_.SetRumbleHandler([this](int slot, float strength, int ms) { return RumbleSlot(slot, strength, ms); });
}

// Both handlers capture `this`, so they are taken out of the input system before the object goes,
// unless that system is already gone. Devices are closed next, while the SDL subsystem that owns
// them is still running.
SdlInput::~SdlInput() {
  if (InputAlive()) {
    input_.SetRumbleHandler(nullptr);
    input_.SetEventPump(nullptr);
  }
  for (auto& [id, open] : open_) {
    // An entry holds one of the two handles and the other is null, so each is tested before
    // closing.
    if (open.controller) SDL_GameControllerClose(open.controller);
    if (open.joystick) SDL_JoystickClose(open.joystick);
  }
  open_.clear();
  // SDL counts subsystem starts, so a quit without a matching start could shut it down for another
  // user.
  if (ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::DriveInputPump() {
  input_.SetEventPump([this] { PumpEvents(); });
}

// Sizes are raised to at least 1, because a minimised window may report 0 and ToPixels divides by
// the window size.
void SdlInput::SetSurface(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowW_ = std::max(1, windowWidth);
  windowH_ = std::max(1, windowHeight);
  pixelW_ = std::max(1, pixelWidth);
  pixelH_ = std::max(1, pixelHeight);
}

// Scales window points to framebuffer pixels and flips y, since SDL counts it from the top. With
// an 800x600 window on a 1600x1200 framebuffer, (100, 50) becomes (200, 1200 - 100) = (200, 1100).
Vec2 SdlInput::ToPixels(float x, float y) const {
  const float sx = static_cast<float>(pixelW_) / static_cast<float>(windowW_);
  const float sy = static_cast<float>(pixelH_) / static_cast<float>(windowH_);
  return {x * sx, static_cast<float>(pixelH_) - y * sy};
}

// Events are drained before polling, so a controller whose arrival is in the queue is opened and
// read in the same call. HandleEvent's result is dropped here, which means events of other kinds
// are discarded.
void SdlInput::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  PollControllers();
}

// True means the event was of an input kind, even if it had no effect, as with a key repeat, an
// unmapped key or an unknown finger. Once the input system is gone the answer is false for
// everything.
bool SdlInput::HandleEvent(const SDL_Event& e) {
  if (!InputAlive()) return false;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The system's auto-repeat sends further key-down events for a held key; passing them on
      // would look like new presses.
      if (e.key.repeat) return true;
      // The keycode (sym) follows the user's keyboard layout, unlike a scancode, which names a
      // physical position.
      const KeyCode key = TranslateKey(e.key.keysym.sym);
      if (key == KeyCode::None) return true;
      if (e.type == SDL_KEYDOWN)
        input_.PressKey(key);
      else
        input_.ReleaseKey(key);
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // a finger, reported below
      input_.MouseMove(ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL can also present a touch as mouse input; letting that through would report the same
      // finger twice.
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      // The pointer is moved first so that the click takes effect at the event's own position,
      // even if no motion event came before it.
      input_.MouseMove(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      // SDL numbers the buttons left, middle, right, whereas the input system gets left 0, right
      // 1, middle 2. Other buttons are passed on as -1.
      const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                         : e.button.button == SDL_BUTTON_RIGHT  ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
      input_.MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window with y downwards, so the pixel size
      // alone is enough. On a 1000x500 framebuffer, (0.25, 0.2) becomes (250, 400).
      const Vec2 p{e.tfinger.x * static_cast<float>(pixelW_), (1.0f - e.tfinger.y) * static_cast<float>(pixelH_)};
      const long long key = static_cast<long long>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        // A new touch takes the next number, so its id differs from those of earlier touches even
        // if SDL reuses its own finger id.
        const int id = nextFinger_++;
        fingers_[key] = id;
        input_.TouchDown(id, p);
        return true;
      }
      auto it = fingers_.find(key);
      // A move or lift without a recorded touch-down has no id to report, so it is swallowed.
      if (it == fingers_.end()) return true;
      if (e.type == SDL_FINGERMOTION) {
        input_.TouchMove(it->second, p);
      } else {
        input_.TouchUp(it->second, p);
        fingers_.erase(it);
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For an added event `which` is a device index, but for a removed event it is an instance
      // id; the two must not be mixed up.
      OpenDevice(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseDevice(e.cdevice.which);
      return true;
    case SDL_JOYDEVICEADDED:
      // Known pads also arrive as controllers (above); only the others here.
      if (!SDL_IsGameController(e.jdevice.which)) OpenPlainJoystick(e.jdevice.which);
      return true;
    // A known pad announces its removal both as a controller and as a joystick. Whichever comes
    // second finds no entry in CloseDevice and does nothing.
    case SDL_JOYDEVICEREMOVED:
      CloseDevice(e.jdevice.which);
      return true;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      return true;  // controller state is polled once per frame
    default:
      return false;
  }
}

// Opens a device SDL has a mapping for. The device index can shift as devices come and go, so the
// entry is stored under the instance id, which stays the same while the device is connected.
void SdlInput::OpenDevice(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    Log::Warning(std::string("Cannot open a game controller: ") + SDL_GetError());
    return;
  }
  SDL_Joystick* joy = SDL_GameControllerGetJoystick(pad);
  const int id = SDL_JoystickInstanceID(joy);
  // SDL counts opens of the same device, so this close gives back just the extra reference and
  // leaves the handle in open_ valid.
  if (open_.count(id)) {  // already open (an added event for a pad seen at start)
    SDL_GameControllerClose(pad);
    return;
  }
  // The device's own name, which tells the pad's family ("Sony PLAYSTATION(R)3
  // Controller"); the database's name when the device has none.
  const char* raw = SDL_JoystickName(joy);
  const char* mapped = SDL_GameControllerName(pad);
  Track(id, OpenController{pad, nullptr, -1}, raw && *raw ? raw : (mapped ? mapped : ""));
}

// The counterpart of OpenDevice for devices without a mapping; it fills `joystick` instead of
// `controller`, and PollControllers chooses its way of reading by that.
void SdlInput::OpenPlainJoystick(int deviceIndex) {
  SDL_Joystick* joy = SDL_JoystickOpen(deviceIndex);
  if (!joy) {
    Log::Warning(std::string("Cannot open a joystick: ") + SDL_GetError());
    return;
  }
  const int id = SDL_JoystickInstanceID(joy);
  if (open_.count(id)) {
    SDL_JoystickClose(joy);
    return;
  }
  const char* name = SDL_JoystickName(joy);
  Track(id, OpenController{nullptr, joy, -1}, name ? name : "");
}

// Takes the entry with its slot still -1 and fills in the one the input system assigns, before the
// copy goes into open_. RumbleSlot later finds the device by this slot.
void SdlInput::Track(int instanceId, OpenController open, const std::string& name) {
  open.slot = input_.ConnectJoystick(name);
  open_[instanceId] = open;
  Log::Info(std::string(open.controller ? "Controller" : "Joystick") + " connected in slot " +
            std::to_string(open.slot) + ": " + name);
}

// Unknown ids are ignored, which makes a repeated removal harmless. The entry is erased last
// because the slot and handles are read through its iterator.
void SdlInput::CloseDevice(int instanceId) {
  auto it = open_.find(instanceId);
  if (it == open_.end()) return;
  input_.DisconnectJoystick(it->second.slot);
  Log::Info("Controller disconnected from slot " + std::to_string(it->second.slot));
  if (it->second.controller) SDL_GameControllerClose(it->second.controller);
  if (it->second.joystick) SDL_JoystickClose(it->second.joystick);
  open_.erase(it);
}

// Checks the life token itself, since it is public and PumpEvents calls it whatever HandleEvent
// returned.
void SdlInput::PollControllers() {
  if (!InputAlive()) return;
  // The position in this table is the GamepadAxis value, so the order must match that enum.
  static constexpr SDL_GameControllerAxis kAxes[kGamepadAxisCount] = {
      SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
      SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
  // The negative side of a Sint16 has one step more than the positive, so separate divisors make
  // -32768 exactly -1 and 32767 exactly 1.
  auto toFloat = [](Sint16 raw) {
    return raw < 0 ? static_cast<float>(raw) / 32768.0f : static_cast<float>(raw) / 32767.0f;
  };
  for (auto& [id, open] : open_) {
    if (open.controller) {
      for (int a = 0; a < kGamepadAxisCount; ++a)
        input_.SetJoystickAxis(open.slot, static_cast<GamepadAxis>(a),
                               toFloat(SDL_GameControllerGetAxis(open.controller, kAxes[a])));
      // Our button order is SDL's, up to the misc button.
      for (int b = 0; b < kGamepadButtonCount; ++b)
        input_.SetJoystickButton(
            open.slot, static_cast<GamepadButton>(b),
            SDL_GameControllerGetButton(open.controller, static_cast<SDL_GameControllerButton>(b)) != 0);
      // The code below reads open.joystick, which is null for a known pad.
      continue;
    }
    // Extra axes on the device are left out, and layout axes it does not have are not written.
    const int axes = std::min(kGamepadAxisCount, SDL_JoystickNumAxes(open.joystick));
    for (int a = 0; a < axes; ++a) {
      const Sint16 raw = SDL_JoystickGetAxis(open.joystick, a);
      // An axis that rested at the bottom of its range when the device was
      // opened is a trigger: it reads 0 at rest and 1 fully pulled, as a
      // known pad's triggers do, instead of resting at −1.
      Sint16 rest = 0;
      const bool trigger = SDL_JoystickGetAxisInitialState(open.joystick, a, &rest) && rest <= -32767;
      // For a trigger, raw -32768 gives 0, raw 0 gives about 0.5 and raw 32767 gives 65535 / 65535
      // = 1.
      const float value = trigger ? (static_cast<float>(raw) + 32768.0f) / 65535.0f : toFloat(raw);
      input_.SetJoystickAxis(open.slot, static_cast<GamepadAxis>(a), value);
    }
    const int buttons = std::min(kGamepadButtonCount, SDL_JoystickNumButtons(open.joystick));
    for (int b = 0; b < buttons; ++b)
      input_.SetJoystickButton(open.slot, static_cast<GamepadButton>(b), SDL_JoystickGetButton(open.joystick, b) != 0);
    // Such devices mostly report their d-pad as a hat; its directions take
    // the d-pad's button positions.
    if (SDL_JoystickNumHats(open.joystick) > 0) {
      // The hat is a bit mask, so a diagonal sets two directions at once. It is read after the
      // button loop so that it overrides the buttons numbered at the d-pad's positions.
      const Uint8 hat = SDL_JoystickGetHat(open.joystick, 0);
      input_.SetJoystickButton(open.slot, GamepadButton::DpadUp, (hat & SDL_HAT_UP) != 0);
      input_.SetJoystickButton(open.slot, GamepadButton::DpadDown, (hat & SDL_HAT_DOWN) != 0);
      input_.SetJoystickButton(open.slot, GamepadButton::DpadLeft, (hat & SDL_HAT_LEFT) != 0);
      input_.SetJoystickButton(open.slot, GamepadButton::DpadRight, (hat & SDL_HAT_RIGHT) != 0);
    }
  }
}

// Finds the device by slot and runs both motors at the same level; a strength of 0.5 gives 32767
// after truncation. False means that no open device has the slot or that SDL refused the rumble.
bool SdlInput::RumbleSlot(int slot, float strength, int milliseconds) {
  for (auto& [id, open] : open_) {
    if (open.slot != slot) continue;
    const Uint16 level = static_cast<Uint16>(Clamp01(strength) * 65535.0f);
    const Uint32 ms = static_cast<Uint32>(milliseconds);
    if (open.controller) return SDL_GameControllerRumble(open.controller, level, level, ms) == 0;
    return SDL_JoystickRumble(open.joystick, level, level, ms) == 0;
  }
  return false;
}

// The range tests rely on SDL's codes and KeyCode's values both running without gaps in the same
// order: SDLK_d is SDLK_a + 3 and so becomes KeyCode::A + 3. Keypad 0 is a separate case because
// SDL places it after keypad 9.
KeyCode SdlInput::TranslateKey(int sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return KeyCode::A + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return KeyCode::Alpha0 + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return KeyCode::F1 + (sym - SDLK_F1);
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return KeyCode::Keypad1 + (sym - SDLK_KP_1);
  switch (sym) {
    case SDLK_KP_0:
      return KeyCode::Keypad0;
    case SDLK_KP_ENTER:
      return KeyCode::KeypadEnter;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_SELECT:
      return KeyCode::Select;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_PAUSE:
      return KeyCode::Pause;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_AC_BACK:
      return KeyCode::Escape;  // the back key
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_COMMA:
      return KeyCode::Comma;
    case SDLK_MINUS:
      return KeyCode::Minus;
    case SDLK_PERIOD:
      return KeyCode::Period;
    case SDLK_SLASH:
      return KeyCode::Slash;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_INSERT:
      return KeyCode::Insert;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_PAGEUP:
      return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
      return KeyCode::PageDown;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    // HandleEvent drops a key that translates to None.
    default:
      return KeyCode::None;
  }
}

}  // namespace engine
