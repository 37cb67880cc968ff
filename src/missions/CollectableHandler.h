// CollectableHandler: the component on each pickup. It spins and bobs the
// visible part, fades a light beam that can be seen from afar, and reports
// the pickup to the mission manager when the player's bike drives through it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

class CollectableHandler : public engine::Component {
 public:
  engine::Vec3 CachedPosition;
  float RotationSpeed = 30.0f;  // degrees per second
  float YMovementSpeed = 0.5f;
  float SpinRotationAmount = 0.0f;
  float YMovementAmount = 0.0f;
  bool YMovingUp = false;
  engine::Transform* MovableObject = nullptr;
  engine::ParticleSystem* BeamParticle = nullptr;
  float BeamParticleMaxAlpha = 0.0f;

  void OnEnable() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  unsigned Phases() const override { return kUpdate; }
};
