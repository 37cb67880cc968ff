// WheelSkidmarks: on the drive wheel's collider object. Every physics step
// while it is enabled (the wheel on the ground) and the wheel slides sideways
// by more than startSlipValue, it records a section of the wheel's trail in
// the scene's Skidmarks; a step with less slip ends the trail. While the
// wheel is in the air the component is off and the trail's last id is kept,
// so a landing that still slides carries the same trail on.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class RigidBody;
class WheelCollider;
}  // namespace engine
class Skidmarks;

class WheelSkidmarks : public engine::Component {
 public:
  engine::RigidBody* skidRigidbody = nullptr;
  engine::WheelCollider* wheel_col = nullptr;
  Skidmarks* skidmarks = nullptr;
  float startSlipValue = 0.4f;
  int lastSkidmark = -1;

  void Start() override;
  void FixedUpdate() override;
  unsigned Phases() const override { return kFixedUpdate; }
};
