// SdlInput: the desktop input backend, private to the engine. It turns SDL's
// keyboard, mouse, touch and game controller events into InputSystem calls
// and drives controller rumble. Controllers are opened through SDL's game
// controller API, whose built-in database maps common pads onto the standard
// layout; a joystick the database does not know is still listed by name, its
// first axes and buttons read in the device's own order (an axis resting at
// the bottom of its range, a trigger, reads 0..1; its first hat is the d-pad,
// in place of the buttons at the d-pad's positions). Either may be plugged
// and unplugged at any time.
//
// The window's event loop hands it every event it does not handle itself
// (HandleEvent); a run without a window lets it pump SDL's events alone
// (PumpEvents). PollControllers copies the open controllers' axes and buttons
// into the input system once per frame.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/input/InputSystem.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace engine {

class SdlInput {
 public:
  // Starts SDL's game controller subsystem; Ok() tells whether it came up.
  explicit SdlInput(InputSystem& input);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  bool Ok() const { return ok_; }
  // False once the input system it feeds is gone (world teardown).
  bool InputAlive() const { return !inputLife_.expired(); }

  // Window size in points and framebuffer size in pixels, to map mouse and
  // touch coordinates to framebuffer pixels with the origin at the bottom-left.
  void SetSurface(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

  // Feeds one event; false if it was not an input event.
  bool HandleEvent(const SDL_Event& event);
  // Polls SDL's queue and feeds every event (for runs with no window).
  void PumpEvents();
  void PollControllers();

  // Installs PumpEvents as the input system's event pump.
  void DriveInputPump();

  static KeyCode TranslateKey(int sdlKeycode);

 private:
  struct OpenController {
    _SDL_GameController* controller = nullptr;  // a known pad...
    _SDL_Joystick* joystick = nullptr;          // ...or a plain joystick
    int slot = -1;
  };
  void OpenDevice(int deviceIndex);
  void OpenPlainJoystick(int deviceIndex);
  void Track(int instanceId, OpenController open, const std::string& name);
  void CloseDevice(int instanceId);
  Vec2 ToPixels(float x, float y) const;
  bool RumbleSlot(int slot, float strength, int milliseconds);

  InputSystem& input_;
  LifeToken inputLife_;
  bool ok_ = false;
  std::map<int, OpenController> open_;  // by joystick instance id
  std::map<long long, int> fingers_;    // SDL finger id -> our finger id
  int nextFinger_ = 1;                  // 0 is the mouse
  int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
};

}  // namespace engine
