#include "engine/input/AxisBinding.h"

namespace engine {

AxisBinding AxisBinding::Keys(std::string name, std::vector<KeyCode> negative, std::vector<KeyCode> positive,
                              float gravity, float sensitivity, bool snap) {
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

std::vector<AxisBinding> DefaultAxisBindings() {
  return {
      AxisBinding::Keys("Horizontal", {KeyCode::LeftArrow, KeyCode::A}, {KeyCode::RightArrow, KeyCode::D}),
      AxisBinding::Joystick("Horizontal", GamepadAxis::LeftX),
      AxisBinding::Keys("Vertical", {KeyCode::DownArrow, KeyCode::S}, {KeyCode::UpArrow, KeyCode::W}),
      // Sticks read +Y down; the game's "Vertical" is up-positive.
      AxisBinding::Joystick("Vertical", GamepadAxis::LeftY, /*invert=*/true),
  };
}

}  // namespace engine
