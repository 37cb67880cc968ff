/*
 * Turns a press or release into one SetAxis call: AxisOf picks the axis and its signed value from
 * ButtonType, and OnPress writes that value or 0. Without an InputManager the event is dropped.
 */
#include "controls/VehicleAccelButtonHandler.h"

#include "controls/InputManager.h"

namespace {

struct AxisValue {
  const char* axis;
  float held;
};

AxisValue AxisOf(VehicleAccelButtonHandler::Type type) {
  using T = VehicleAccelButtonHandler::Type;
  switch (type) {
    case T::Accelerator: return {"Vertical_TouchInput", 1.0f};
    case T::Break: return {"Vertical_TouchInput", -1.0f};
    case T::LeftTurn: return {"Horizontal_TouchInput", -1.0f};
    case T::RightTurn: return {"Horizontal_TouchInput", 1.0f};
    case T::LeanForward: return {"Lean_TouchInput", -1.0f};
    case T::LeanBackward: return {"Lean_TouchInput", 1.0f};
  }
  // Reached only by a value outside the enumeration; it writes 0 whether pressed or released.
  return {"Vertical_TouchInput", 0.0f};
}

}  // namespace

void VehicleAccelButtonHandler::OnPress(bool IsDown) {
  InputManager* input = InputManager::Instance;
  if (!input) return;
  const AxisValue a = AxisOf(ButtonType);
  // Releasing one of two buttons on one axis zeroes it, the other held or not.
  input->SetAxis(a.axis, IsDown ? a.held : 0.0f);
}
