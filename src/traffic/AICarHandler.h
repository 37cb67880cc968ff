// AICarHandler: a traffic car's collision response. When the player's vehicle
// or the mission vehicle runs into a car that follows its lane, the car drops
// out of the lane and becomes a free body with its hazard lights blinking,
// and the rammer keeps its speed; other impacts make sparks and a crash sound.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "traffic/TrafficLaneManager.h"

namespace engine {
class RigidBody;
class Transform;
}  // namespace engine

class AICarHandler : public engine::Component {
 public:
  engine::RigidBody* SelfRigidbody = nullptr;
  TrafficLaneManager::CarData* SelfCarData = nullptr;  // the car's entry in the traffic manager
  bool IsHazardLightsEnabled = false;
  engine::Transform* HazardLights_Enabled = nullptr;
  engine::Transform* HazardLights_Disabled = nullptr;
  bool IsHLEnabled = false;
  engine::Vec3 HLMovedPos{0.0f, -10000.0f, 0.0f};
  engine::Vec3 HLOrigPos;
  float TimeSinceHLChange = 0.0f;
  engine::Vec3 LastVelocity;
  engine::Vec3 LastAngularVelocity;
  float ImpactCooldown = 0.0f;

  void Setup(engine::RigidBody* NewRigidbody, TrafficLaneManager::CarData* NewCarData,
             engine::Transform* InHazardLightsOff, engine::Transform* InHazardLightsOn);
  void SetHazardLights(bool DoEnable);
  void UpdateHazardLights();

  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  unsigned Phases() const override { return kUpdate; }
};
