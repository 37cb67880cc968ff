/*
 * Builds rows of the named axis table as plain data; no device is read here. Two factories fill a
 * row for either keys or a stick axis, and the two table functions call them to list the default
 * game axes and the per-joystick controller axes. The functions share no mutable state, so they
 * can be called in any order, and each call returns a fresh vector that the caller may extend.
 */
#include "engine/input/AxisBinding.h"

#include <limits>

namespace engine {

AxisBinding AxisBinding::Keys(std::string name, std::vector<KeyCode> negative, std::vector<KeyCode> positive,
                              float gravity, float sensitivity, bool snap) {
  // Joystick fields keep their struct defaults, since the source chosen below marks this as a key
  // row.
  AxisBinding b;
  b.name = std::move(name);
  b.source = Source::Keys;
  b.negativeKeys = std::move(negative);
  b.positiveKeys = std::move(positive);
  b.gravity = gravity;
  b.sensitivity = sensitivity;
  b.snap = snap;
  return b;
}

AxisBinding AxisBinding::Joystick(std::string name, GamepadAxis axis, bool invert, float deadZone, int slot) {
  AxisBinding b;
  b.name = std::move(name);
  b.source = Source::JoystickAxis;
  b.axis = axis;
  b.invert = invert;
  b.deadZone = deadZone;
  b.joystickSlot = slot;
  return b;
}

// Rows that share a name are alternatives for one axis, so renaming one means renaming its
// partner.
std::vector<AxisBinding> DefaultAxisBindings() {
  return {
      AxisBinding::Keys("Horizontal", {KeyCode::LeftArrow, KeyCode::A}, {KeyCode::RightArrow, KeyCode::D}),
      AxisBinding::Joystick("Horizontal", GamepadAxis::LeftX),
      AxisBinding::Keys("Vertical", {KeyCode::DownArrow, KeyCode::S}, {KeyCode::UpArrow, KeyCode::W}),
      // Sticks read +Y down; the game's "Vertical" is up-positive.
      AxisBinding::Joystick("Vertical", GamepadAxis::LeftY, /*invert=*/true),
  };
}

// Slots count from 0 but names count from 1: slot 0 with "LeftX" gives "Joystick1 LeftX", while -1
// gives "Joystick LeftX".
std::string GamepadAxisName(int slot, std::string_view part) {
  std::string name = "Joystick";
  if (slot >= 0) name += std::to_string(slot + 1);
  name += ' ';
  name += part;
  return name;
}

std::vector<AxisBinding> GamepadAxisBindings() {
  // A part is an axis of the pad, or a d-pad direction (a button).
  struct Part {
    const char* name;
    GamepadAxis axis;
    // Count marks a part that is not a button; the loop below tests this field to choose the kind
    // of row.
    GamepadButton dpad = GamepadButton::Count;
  };
  // D-pad entries carry GamepadAxis::Count only as a filler, because their rows are built from the
  // button.
  static constexpr Part kParts[] = {{"LeftX", GamepadAxis::LeftX},
                                    {"LeftY", GamepadAxis::LeftY},
                                    {"RightX", GamepadAxis::RightX},
                                    {"RightY", GamepadAxis::RightY},
                                    {"LeftTrigger", GamepadAxis::LeftTrigger},
                                    {"RightTrigger", GamepadAxis::RightTrigger},
                                    {"DpadUp", GamepadAxis::Count, GamepadButton::DpadUp},
                                    {"DpadDown", GamepadAxis::Count, GamepadButton::DpadDown},
                                    {"DpadLeft", GamepadAxis::Count, GamepadButton::DpadLeft},
                                    {"DpadRight", GamepadAxis::Count, GamepadButton::DpadRight}};
  // A held d-pad direction must read the same every frame: no smoothing.
  const float instant = std::numeric_limits<float>::infinity();
  std::vector<AxisBinding> rows;
  // Starts at -1 so the any-joystick rows come first, which is why the index must stay signed.
  for (int slot = -1; slot < kJoystickKeySlots; ++slot)
    for (const Part& p : kParts)
      rows.push_back(p.dpad == GamepadButton::Count
                         ? AxisBinding::Joystick(GamepadAxisName(slot, p.name), p.axis, false, 0.19f, slot)
                         : AxisBinding::Keys(GamepadAxisName(slot, p.name), {},
                                             {JoystickKey(slot, static_cast<int>(p.dpad))}, instant, instant));
  return rows;
}

}  // namespace engine
