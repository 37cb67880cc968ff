// VehicleNitro: an optional keyboard boost a vehicle's scene data may attach.
// While its key is held it pushes the vehicle forward, as an acceleration or
// as impulses, up to a top velocity. No game code refers to it.
#pragma once

#include "engine/core/Component.h"
#include "engine/input/KeyCode.h"

namespace engine {
class RigidBody;
}

class VehicleNitro : public engine::Component {
 public:
  enum class Mode { Acceleration = 0, Impulse = 1 };

  Mode mode = Mode::Acceleration;
  float value = 10.0f;
  float maxVelocity = 50.0f;  // units per second
  engine::KeyCode key = engine::KeyCode::N;
  engine::RigidBody* SelfRigidbody = nullptr;  // taken when enabled

  void OnEnable() override;
  void FixedUpdate() override;
  void Update() override;  // the impulse mode's key press
  unsigned Phases() const override { return kFixedUpdate | kUpdate; }
};
