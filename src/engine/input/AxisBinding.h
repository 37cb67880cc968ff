// AxisBinding: one row of the named input axis table. A named axis ("Horizontal")
// may have several rows (keys in one, a joystick axis in another); reading the
// axis gives the row whose value has the largest magnitude.
//
// Key rows move their smoothed value towards the pressed direction at
// `sensitivity` units per second and back to zero at `gravity` units per
// second; with `snap`, pressing the opposite direction starts from zero. An
// infinite sensitivity or gravity moves at once (a button read as an axis).
// Their raw value is −1, 0 or 1. Joystick rows read the stick directly, with values
// inside `deadZone` read as 0 and the rest rescaled to keep the full range.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Gamepad.h"
#include "engine/input/KeyCode.h"

namespace engine {

struct AxisBinding {
  enum class Source { Keys, JoystickAxis };

  std::string name;
  Source source = Source::Keys;
  // Keys (and mouse or joystick buttons as keys) for −1 and +1.
  std::vector<KeyCode> negativeKeys;
  std::vector<KeyCode> positiveKeys;
  float gravity = 3.0f;
  float sensitivity = 3.0f;
  bool snap = true;
  // Joystick rows: which axis of which slot (-1: the largest of all slots).
  GamepadAxis axis = GamepadAxis::LeftX;
  int joystickSlot = -1;
  float deadZone = 0.19f;
  bool invert = false;

  static AxisBinding Keys(std::string name, std::vector<KeyCode> negative, std::vector<KeyCode> positive,
                          float gravity = 3.0f, float sensitivity = 3.0f, bool snap = true);
  static AxisBinding Joystick(std::string name, GamepadAxis axis, bool invert = false, float deadZone = 0.19f,
                              int slot = -1);
};

// The engine's default table: "Horizontal" (left/right arrows, A/D, left stick X)
// and "Vertical" (up/down arrows, W/S, left stick Y with up positive).
std::vector<AxisBinding> DefaultAxisBindings();

// Rows for the sticks, triggers and d-pad of every joystick, for a controller
// table to list by name (append them to the game's own table). The name is
// GamepadAxisName(slot, part): "Joystick <part>" reads any joystick (the
// largest value), "Joystick<n> <part>" the joystick in slot n − 1 (n = 1..8).
// Parts: LeftX, LeftY, RightX, RightY (−1..1, +Y down as the pad reports it,
// default dead zone), LeftTrigger, RightTrigger (0..1, default dead zone) and
// DpadUp, DpadDown, DpadLeft, DpadRight (1 while held, else 0, unsmoothed).
std::vector<AxisBinding> GamepadAxisBindings();
std::string GamepadAxisName(int slot, std::string_view part);

}  // namespace engine
