#include "controls/TouchJoystick.h"

TouchJoystick* TouchJoystick::Instance = nullptr;

void TouchJoystick::Awake() {
  if (!Instance) Instance = this;
}

void TouchJoystick::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void TouchJoystick::OnDrag(engine::Vec2 Delta) {}
void TouchJoystick::OnDragEnd() {}
void TouchJoystick::SetPosition(engine::Vec2 Position, bool isPercentage) {}
void TouchJoystick::ResetPosition() {}
void TouchJoystick::ToggleJoystickControl(bool active) {}
