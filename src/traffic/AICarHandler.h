// AICarHandler: a traffic car's collision response. When the player's vehicle
// or the mission vehicle runs into a car that follows its lane, the car drops
// out of the lane and becomes a free body with its hazard lights blinking,
// and the rammer keeps the velocity it had; other impacts make a spark and a
// crash sound from the traffic manager's shared pool and source. The
// movement step puts the car back on its lane once it is out of sight.
//
// The two light objects are swapped by moving one to the shown position and
// the other out of sight. The impact cool-down runs down every frame.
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
  bool IsHLEnabled = false;  // blink phase: the lit set shows
  engine::Vec3 HLMovedPos{0.0f, -10000.0f, 0.0f};
  engine::Vec3 HLOrigPos;
  float TimeSinceHLChange = 0.0f;
  engine::Vec3 LastVelocity;
  engine::Vec3 LastAngularVelocity;
  float ImpactCooldown = 0.0f;

  void Setup(engine::RigidBody* NewRigidbody, TrafficLaneManager::CarData* NewCarData,
             engine::Transform* InHazardLightsOff, engine::Transform* InHazardLightsOn);
  void SetHazardLights(bool DoEnable);
  // The blink, with this frame's time.
  void UpdateHazardLights();

  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  unsigned Phases() const override { return kUpdate; }

 private:
  void ShowLit(bool lit);
};
