// InputSystem: everything the game reads from its input devices, frame by
// frame: keys (held, went down, went up), the mouse and touches, joysticks by
// slot, the device's acceleration vector and the named axes of the axis table.
//
// Devices and scripts feed it through the same calls (PressKey, TouchDown,
// ConnectJoystick...). Key and touch events queue up and take effect at the
// start of the next frame, in order, so a press and release given between two
// frames is still seen: the key is down for one frame, the touch begins in one
// frame and ends in the next. Joystick axes and buttons are device state: the
// frame reads the state they had when it began, and a button went down when
// it is pressed in this frame's state and was not in the last one. Without any
// device backend (headless runs) only the scripted calls feed it.
//
// It runs first in the frame (system_order::kInput): it asks the event pump (the
// window's, when there is one) for the frame's device events, then applies
// them and updates the axes.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Math.h"
#include "engine/input/AxisBinding.h"
#include "engine/input/Gamepad.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

class World;

struct InputOptions {
  std::vector<AxisBinding> axes;  // empty: DefaultAxisBindings()
};

class InputSystem : public EngineSystem {
 public:
  using Options = InputOptions;
  // The world's input system (the one already installed, or a new one).
  static InputSystem& Install(World& world, const Options& options = {});

  InputSystem();  // with DefaultAxisBindings()
  explicit InputSystem(std::vector<AxisBinding> axes);

  void BeginFrame(World& world) override;
  int Order() const override { return system_order::kInput; }

  // ---- keys ----
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool AnyKey() const;
  bool AnyKeyDown() const;

  // ---- named axes and buttons ----
  // Smoothed and raw reads; an unknown name reads 0 (and is logged once).
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  // A named button is held while any positive key of its rows is held.
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;
  bool HasAxis(std::string_view name) const;
  void SetAxisTable(std::vector<AxisBinding> axes);
  const std::vector<AxisBinding>& AxisTable() const { return bindings_; }

  // ---- mouse and touches ----
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  Touch GetTouch(int i) const;
  Vec2 MousePosition() const { return mousePosition_; }

  // ---- joysticks ----
  // One name per slot, "" for a slot whose joystick was unplugged.
  std::vector<std::string> JoystickNames() const;
  int JoystickSlotCount() const { return static_cast<int>(joysticks_.size()); }
  bool IsJoystickConnected(int slot) const;
  float GetJoystickAxis(int slot, GamepadAxis axis) const;
  bool GetJoystickButton(int slot, GamepadButton button) const;

  // ---- device motion ----
  // Gravity in device coordinates (x right, y up the screen, z out of the
  // back): (0, 0, −1) for a device lying flat, screen up, as the desktop reads.
  Vec3 Acceleration() const { return acceleration_; }
  // The reading without the desktop's simulated tilt: how the device itself
  // is held. A device's reading (SetAcceleration) is its hold; a tilt given
  // with SetTiltDegrees is the player's steering on top of a device lying
  // flat, so calibrating to the hold leaves that tilt to steer with.
  Vec3 RestAcceleration() const { return restAcceleration_; }

  // ---- haptics ----
  // Rumbles the first connected controller; false when none took it.
  bool Rumble(float strength, int milliseconds);

  // ---- feeding: device backends and scripted input ----
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  // Down at the next frame, up at the one after.
  void TapKey(KeyCode key);
  // The mouse: its left button is touch 0.
  void MouseMove(Vec2 position);
  void MouseButton(int button, bool down);
  void TouchDown(int fingerId, Vec2 position);
  void TouchMove(int fingerId, Vec2 position);
  void TouchUp(int fingerId, Vec2 position);
  void TouchCancel(int fingerId);
  // Takes the first empty slot (or a new one) and returns it.
  int ConnectJoystick(const std::string& name);
  // The slot stays, with an empty name, until a joystick takes it again; the
  // buttons it held read as released, with their went-up edge, next frame.
  void DisconnectJoystick(int slot);
  void SetJoystickAxis(int slot, GamepadAxis axis, float value);
  void SetJoystickButton(int slot, GamepadButton button, bool down);
  void SetAcceleration(const Vec3& gravity) { acceleration_ = restAcceleration_ = gravity; }
  // Tilts the neutral reading about the device's long axis: positive degrees
  // lower the right edge (steers right).
  void SetTiltDegrees(float degrees);
  // Overrides a named axis (smoothed and raw reads) until cleared.
  void SetScriptedAxis(const std::string& name, float value);
  void ClearScriptedAxis(const std::string& name);
  // Releases every key, mouse button and touch (the window lost focus),
  // also those pressed since the last frame, which are then down for one frame.
  void ReleaseAll();

  // The device backend's hooks: the pump feeds the frame's events; the rumble
  // handler drives a controller's motors.
  void SetEventPump(std::function<void()> pump) { pump_ = std::move(pump); }
  using RumbleHandler = std::function<bool(int slot, float strength, int milliseconds)>;
  void SetRumbleHandler(RumbleHandler handler) { rumble_ = std::move(handler); }
  // Expires when this system is destroyed, so a backend that may outlive it
  // (systems die in the world's order) knows not to call back.
  LifeToken lifeToken() const { return life_.token(); }

 private:
  enum class EventKind { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, PointerCancel };
  struct Event {
    EventKind kind;
    int code;  // key code or finger id
    Vec2 position;
  };
  struct Joystick {
    std::string name;
    // As fed by the device or script...
    std::array<float, kGamepadAxisCount> axes{};
    std::bitset<kGamepadButtonCount> buttons;
    // ...and as this frame and the last one read them.
    std::array<float, kGamepadAxisCount> frameAxes{};
    std::bitset<kGamepadButtonCount> frameButtons;
    std::bitset<kGamepadButtonCount> lastFrameButtons;
  };

  void ApplyEvents();
  bool ApplyEvent(const Event& e);  // false: defer to the next frame
  void SnapshotJoysticks();
  void UpdateButtons();
  bool JoystickKeyState(int code, bool lastFrame) const;
  void UpdateAxes(float dt);
  void IndexBindings();
  float JoystickAxisValue(const AxisBinding& b) const;
  float ReadAxis(std::string_view name, bool raw) const;
  float KeyTarget(const AxisBinding& b) const;
  const std::vector<int>* RowsOf(std::string_view name) const;

  std::vector<AxisBinding> bindings_;
  std::vector<float> smoothed_;  // per binding row
  std::map<std::string, std::vector<int>, std::less<>> rowsByName_;
  std::map<std::string, float, std::less<>> scriptedAxes_;
  std::map<std::string, bool, std::less<>> buttonWasHeld_;  // named buttons, last frame
  std::map<std::string, bool, std::less<>> buttonHeld_;
  mutable std::map<std::string, bool, std::less<>> unknownLogged_;

  std::bitset<kKeyCodeCount> held_, down_, up_;
  std::vector<Event> queue_;
  std::vector<Touch> touches_;
  Vec2 mousePosition_;
  bool mouseTouchActive_ = false;
  std::vector<Joystick> joysticks_;
  Vec3 acceleration_{0.0f, 0.0f, -1.0f};
  Vec3 restAcceleration_{0.0f, 0.0f, -1.0f};
  std::function<void()> pump_;
  RumbleHandler rumble_;
  LifeSource life_;
};

}  // namespace engine
