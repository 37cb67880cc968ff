// WheelSkidmarks: on the drive wheel's collider object. Every physics step
// while the wheel slides sideways past a threshold it records a mark section
// with the scene's Skidmarks; the bike switches it off while the wheel is in
// the air, and a trail that was running continues when the wheel lands.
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
