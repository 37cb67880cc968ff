// CarController: the wheeled-vehicle kit's drive — four wheel colliders (the
// front pair steers, the back pair drives), inputs for steering (-1..1),
// throttle (-1..1: negative brakes, and reverses once stopped), handbrake
// (0..1, back wheels), the speed in mph, and the visible wheels following
// their colliders.
#pragma once

#include <array>

#include "engine/core/Component.h"

namespace engine {
class RigidBody;
class Transform;
class WheelCollider;
}  // namespace engine

class CarController : public engine::Component {
 public:
  struct Wheel {
    engine::WheelCollider* Collider = nullptr;
    engine::Transform* Visual = nullptr;
  };
  std::array<Wheel, 4> Wheels{};  // front left, front right, rear left, rear right
  float MaxSteerAngle = 32.0f;    // degrees at walking pace; less at speed
  float MotorTorque = 1100.0f;    // N·m per driven wheel
  float BrakeTorque = 2500.0f;
  float HandbrakeTorque = 5000.0f;
  float TopSpeed = 110.0f;  // mph
  float ReverseSpeed = 25.0f;

  // Inputs, held until changed.
  float Steer = 0.0f;
  float Throttle = 0.0f;
  float Handbrake = 0.0f;

  engine::RigidBody* Body() const { return body_; }
  float Speed() const;         // mph, unsigned
  float ForwardSpeed() const;  // m/s along the car's nose, negative reversing

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  unsigned Phases() const override { return kFixedUpdate | kUpdate; }

 private:
  engine::RigidBody* body_ = nullptr;
};
