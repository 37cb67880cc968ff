/*
 * Turns the held steering, throttle and handbrake inputs into wheel angles and torques once per
 * physics step, then copies the wheel poses to the visible wheels once per frame. Without a body
 * the speeds read 0 and the wheels get no new orders.
 */
#include "vehicles/kit/CarController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"

void CarController::Awake() { body_ = GetComponent<engine::RigidBody>(); }

float CarController::Speed() const { return body_ ? body_->Velocity().Length() * 2.23694f : 0.0f; }

float CarController::ForwardSpeed() const {
  return body_ ? engine::Vec3::Dot(body_->Velocity(), transform().Forward()) : 0.0f;
}

void CarController::FixedUpdate() {
  if (!body_) return;
  const float forward = ForwardSpeed() * 2.23694f;
  const float mph = std::fabs(forward);
  // Full lock at walking pace, a third of it at motorway speed.
  const float steer = Steer * MaxSteerAngle / (1.0f + mph / 30.0f);
  float motor = 0, brake = 0;
  if (Throttle > 0) {
    // The margin of 1 mph lets the car pull away: at -0.5 mph forward throttle already drives, at
    // -3 mph it still brakes.
    if (forward < -1)
      brake = BrakeTorque * Throttle;  // rolling back: the pedal brakes first
    else if (mph < TopSpeed)
      motor = MotorTorque * Throttle;
  } else if (Throttle < 0) {
    if (forward > 1)
      brake = BrakeTorque * -Throttle;
    else if (mph < ReverseSpeed)
      motor = MotorTorque * 0.6f * Throttle;
  } else {
    brake = 150;  // rolling resistance and engine braking
  }
  for (size_t i = 0; i < Wheels.size(); ++i) {
    engine::WheelCollider* c = Wheels[i].Collider;
    if (!c) continue;
    const bool front = i < 2;
    c->SetSteerAngle(front ? steer : 0.0f);
    c->SetMotorTorque(front ? 0.0f : motor);
    // The stronger brake wins instead of the two adding up: full pedal (2500) with full handbrake
    // (5000) gives 5000.
    c->SetBrakeTorque(front ? brake : std::max(brake, Handbrake * HandbrakeTorque));
  }
}

void CarController::Update() {
  for (const Wheel& w : Wheels) {
    if (!w.Collider || !w.Visual) continue;
    engine::Vec3 p;
    engine::Quat q;
    w.Collider->GetWorldPose(p, q);
    w.Visual->SetPositionAndRotation(p, q);
  }
}
