// VehicleHandler: the thin adapter between the vehicle manager and a
// car-type vehicle built on the wheeled-vehicle kit. It finds the kit's
// components on its own object, resets, uprights and repairs the vehicle,
// and reports its speed and attitude.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class RigidBody;
}
// The wheeled-vehicle kit's parts (vehicles/kit/).
class CarController;
class CarDamage;
class CarEngineAudio;
class WaterCollisionHandler;

class VehicleHandler : public engine::Component {
 public:
  engine::RigidBody* SelfRigidbody = nullptr;
  CarController* SelfVehicleController = nullptr;
  CarDamage* SelfVehicleDamage = nullptr;
  WaterCollisionHandler* SelfWaterCollisionHandler = nullptr;
  CarEngineAudio* SelfVehicleAudio = nullptr;
  float CurrentSpeed = 0.0f;

  void ResetVehicle();
  void FlipVehicle();
  void RepairVehicle();
  float GetSpeed() const;
  float GetRollDegrees() const;
  float GetPitchDegrees() const;
  // Wraps an angle into (-180, 180].
  static float GetFixedDegrees(float Angle);

  void Awake() override;
  void Start() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }
};
