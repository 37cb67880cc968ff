/*
 * Sums drag movement into CurPos and turns it into a limited knob offset and two axis values from
 * -1 to 1. OnDrag and ResetPosition both go through SetPosition, which does the limiting, moves
 * the knob and writes the axes to the InputManager, if there is one. The first joystick to wake
 * holds Instance; a later one destroys its own object.
 */
#include "controls/TouchJoystick.h"

#include <cmath>

#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"

TouchJoystick* TouchJoystick::Instance = nullptr;

void TouchJoystick::Awake() {
  if (Instance && Instance != this) {
    engine::Log::Warning("TouchJoystick: the joystick is used more than once; \"" + gameObject().Name() +
                         "\" is removed");
    world().Destroy(&gameObject());
    return;
  }
  Instance = this;
  JoystickSprite = JoystickObject ? JoystickObject->GetComponent<engine::Sprite>() : nullptr;
  if (!JoystickSprite) engine::Log::Warning("TouchJoystick: the joystick sprite was not found");
}

void TouchJoystick::OnDestroy() {
  // A duplicate being removed must not clear the pointer to the joystick in use.
  if (Instance == this) Instance = nullptr;
}

void TouchJoystick::ToggleJoystickControl(bool active) {
  isEnabled = active;
  if (JoystickSprite) JoystickSprite->SetEnabled(active);
}

void TouchJoystick::OnDrag(engine::Vec2 Delta) {
  if (!isEnabled) return;
  const engine::UiRoot* root = gameObject().GetComponentInParent<engine::UiRoot>();
  const float unitsPerPixel = root ? 1.0f / root->PixelsPerUnit() : 1.0f;
  // The sum is not limited, so a finger that went past the rim must come back as far before the
  // knob moves inward.
  CurPos = CurPos + Delta * unitsPerPixel;
  SetPosition(CurPos, false);
}

void TouchJoystick::OnDragEnd() {
  if (isEnabled) ResetPosition();
}

void TouchJoystick::ResetPosition() {
  SetPosition({0.0f, 0.0f}, false);
  // SetPosition leaves CurPos alone; without this the next drag would start from the old offset.
  CurPos = {0.0f, 0.0f};
}

void TouchJoystick::SetPosition(engine::Vec2 Position, bool isPercentage) {
  if (isPercentage) Position = Position * MoveDistance;
  if (_isStalled && Position.y <= 0.0f) Position.y = 0.0f;
  // The knob stays inside the circle of radius MoveDistance along its direction.
  const float length = Position.Length();
  // Only the size of n's parts counts, as the limits take fabs. With MoveDistance 50, (60, 80)
  // gives limits 30 and 40, so the knob stops at (30, 40) and the axes read 0.6 and 0.8.
  const engine::Vec2 n = length < 1e-5f ? engine::Vec2{0.0f, 0.0f} : Position * (-1.0f / length);
  const float limitX = std::fabs(n.x * MoveDistance), limitY = std::fabs(n.y * MoveDistance);
  const float x = engine::Clamp(Position.x, -limitX, limitX);
  const float y = engine::Clamp(Position.y, -limitY, limitY);
  _PercentMovement = MoveDistance > 0.0f ? engine::Vec2{x / MoveDistance, y / MoveDistance} : engine::Vec2{0, 0};
  if (JoystickObject) JoystickObject->transform().SetLocalPosition({x, y, 0.0f});
  if (InputManager* input = InputManager::Instance) {
    input->SetAxis("Horizontal", _PercentMovement.x);
    input->SetAxis("Vertical", _PercentMovement.y);
  }
}
