// TouchJoystick: the on-screen thumb stick. It sits on the stick's touch area
// (an interactive widget); dragging moves the knob (JoystickObject) within
// its travel radius and writes the virtual axes "Horizontal" and "Vertical";
// releasing puts it back in the middle. The drag starts as the finger goes
// down, so the first unit of movement counts. The UI toolkit reports drags in
// framebuffer pixels; OnDrag turns them into UI units with the root's scale,
// so the stick feels the same at any window size.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerHandler.h"

namespace engine {
class GameObject;
class Sprite;
}  // namespace engine

class TouchJoystick : public engine::Component, public engine::PointerHandler {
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

  // The toolkit's drag events; Delta in framebuffer pixels.
  void OnDrag(engine::Vec2 Delta) override;
  void OnDragEnd() override;
  bool HandlesDrag() const override { return true; }
  bool DragsFromPress() const override { return true; }
  // Position in UI units (or, with isPercentage, as a fraction of MoveDistance).
  void SetPosition(engine::Vec2 Position, bool isPercentage);
  void ResetPosition();
  void ToggleJoystickControl(bool active);

  void Awake() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }
};
