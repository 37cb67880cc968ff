// TouchJoystick: the on-screen thumb stick. Dragging moves the knob within
// its travel radius and writes the virtual axes "Horizontal" and "Vertical";
// releasing puts it back in the middle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Sprite;
}  // namespace engine

class TouchJoystick : public engine::Component {
 public:
  static TouchJoystick* Instance;

  engine::GameObject* JoystickObject = nullptr;
  engine::Sprite* JoystickSprite = nullptr;
  engine::Vec2 CurPos;
  engine::Vec2 _PercentMovement;
  float MoveDistance = 50.0f;
  bool isEnabled = true;
  bool _isStalled = false;

  engine::Vec3 PercentMovement() const { return {_PercentMovement.x, _PercentMovement.y, 0.0f}; }
  bool isStalled() const { return _isStalled; }

  void OnDrag(engine::Vec2 Delta);
  void OnDragEnd();
  void SetPosition(engine::Vec2 Position, bool isPercentage);
  void ResetPosition();
  void ToggleJoystickControl(bool active);

  void Awake() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }
};
