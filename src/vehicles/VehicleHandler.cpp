/*
 * Looks up the kit components once in Awake and passes requests on to them; a component the
 * vehicle lacks stays null, and its step is skipped or reads as 0. Start resets the vehicle, and
 * Update refreshes the speed for the label.
 */
#include "vehicles/VehicleHandler.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"
#include "vehicles/WaterCollisionHandler.h"
#include "vehicles/kit/CarController.h"
#include "vehicles/kit/CarDamage.h"
#include "vehicles/kit/CarEngineAudio.h"

void VehicleHandler::Awake() {
  SelfRigidbody = GetComponent<engine::RigidBody>();
  SelfVehicleController = GetComponent<CarController>();
  SelfVehicleDamage = GetComponent<CarDamage>();
  SelfWaterCollisionHandler = GetComponent<WaterCollisionHandler>();
  SelfVehicleAudio = GetComponent<CarEngineAudio>();
}

void VehicleHandler::Start() { ResetVehicle(); }

// The in-game speed label reads CurrentSpeed for car-type vehicles.
void VehicleHandler::Update() { CurrentSpeed = GetSpeed(); }

void VehicleHandler::ResetVehicle() {
  if (SelfRigidbody) {
    SelfRigidbody->SetVelocity({});
    SelfRigidbody->SetAngularVelocity({});
  }
  RepairVehicle();
}

void VehicleHandler::FlipVehicle() {
  if (SelfRigidbody) {
    SelfRigidbody->SetVelocity({});
    SelfRigidbody->SetAngularVelocity({});
  }
  // Back on its wheels where it lies, facing the way it faced.
  const engine::Vec3 f = transform().Forward();
  float yaw = std::atan2(f.x, f.z) * engine::kRad2Deg;
  if (std::fabs(f.x) + std::fabs(f.z) < 1e-4f) {
    // Nose straight up or down: the roof's direction is the heading.
    const engine::Vec3 u = transform().Up();
    // Nose up, the roof points away from the heading; nose down, it points along it, and f.y
    // supplies the sign. Heading +z with the nose up gives f.y = 1 and u.z = -1, so the yaw is 0.
    yaw = std::atan2(-u.x * f.y, -u.z * f.y) * engine::kRad2Deg;
  }
  transform().SetRotation(engine::Quat::Euler(0, GetFixedDegrees(yaw), 0));
}

void VehicleHandler::RepairVehicle() {
  if (SelfVehicleDamage) SelfVehicleDamage->Repair();
}

float VehicleHandler::GetSpeed() const { return SelfVehicleController ? SelfVehicleController->Speed() : 0.0f; }

float VehicleHandler::GetRollDegrees() const {
  // The body's rotation is in world space, while the fallback is relative to the parent.
  return GetFixedDegrees(SelfRigidbody ? SelfRigidbody->Rotation().EulerAngles().z : transform().LocalEulerAngles().z);
}

float VehicleHandler::GetPitchDegrees() const {
  return GetFixedDegrees(SelfRigidbody ? SelfRigidbody->Rotation().EulerAngles().x : transform().LocalEulerAngles().x);
}

float VehicleHandler::GetFixedDegrees(float Angle) {
  while (Angle < 0.0f) Angle += 360.0f;
  while (Angle > 360.0f) Angle -= 360.0f;
  // By now the angle lies in 0 to 360: 350 becomes -10, and 180 stays.
  if (Angle > 180.0f) Angle -= 360.0f;
  return Angle;
}
