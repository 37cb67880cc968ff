// WaterCollisionHandler: on a vehicle. It slows the vehicle when it enters
// water and, after its first frame in water, destroys it through the game
// manager (the mission fails or the free ride restarts).
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class RigidBody;
}

class WaterCollisionHandler : public engine::Component {
 public:
  bool IsTouchingWater = false;
  bool HasScriptTriggered = false;
  engine::RigidBody* SelfRigidbody = nullptr;

  void VehicleResetWaterState();
  void OnWaterCollisionEnter(const std::string& DebugObjName);
  void OnWaterCollisionExit();

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  unsigned Phases() const override { return kUpdate; }
};
