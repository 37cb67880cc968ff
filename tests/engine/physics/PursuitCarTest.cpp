// The pursuit car as its driver uses the physics: four wheel colliders with
// the driver's torque split (rear full demand, front half), brake torque,
// steering, the anti-roll push at the wheels, and the fan of sphere casts it
// looks ahead with from its own centre.
#include <algorithm>
#include <cmath>

#include "PhysicsTestScene.h"

namespace physics_test {
namespace {

using PursuitCarTest = PhysicsFixture;

constexpr float kForceAmount = 5500;

struct Driver {
  struct Parts {
    GameObject* root;
    RigidBody* body;
    std::vector<WheelCollider*> wheels;
  } car;
  float wantedRpm = 0;

  void AntiRoll(int left, int right) {
    float travel[2] = {0, 0};
    bool grounded[2] = {false, false};
    const int ids[2] = {left, right};
    for (int k = 0; k < 2; ++k) {
      WheelCollider* w = car.wheels[static_cast<size_t>(ids[k])];
      WheelHit hit;
      grounded[k] = w->GetGroundHit(hit);
      if (grounded[k])
        travel[k] = (-w->transform().InverseTransformPoint(hit.point).y - w->Radius()) / w->SuspensionDistance();
    }
    const float force = (travel[0] - travel[1]) * 100;
    const Vec3 up = car.root->transform().Up();
    if (grounded[0])
      car.body->AddForceAtPosition(up * -force, car.wheels[static_cast<size_t>(left)]->transform().Position());
    if (grounded[1])
      car.body->AddForceAtPosition(up * force, car.wheels[static_cast<size_t>(right)]->transform().Position());
  }

  void Step(float throttle, float brake, float steer) {
    if (throttle != 0 && (wantedRpm == 0 || (throttle > 0) == (wantedRpm > 0)))
      wantedRpm = throttle * kForceAmount * 0.1f + wantedRpm * 0.9f;
    else
      wantedRpm = 0;
    AntiRoll(0, 1);
    AntiRoll(2, 3);
    for (int i = 0; i < 2; ++i) {
      car.wheels[static_cast<size_t>(i)]->SetMotorTorque(wantedRpm * 0.5f);
      car.wheels[static_cast<size_t>(i)]->SetBrakeTorque(brake * kForceAmount);
      car.wheels[static_cast<size_t>(i)]->SetSteerAngle(steer * 20);
    }
    for (int i = 2; i < 4; ++i) {
      car.wheels[static_cast<size_t>(i)]->SetMotorTorque(wantedRpm);
      car.wheels[static_cast<size_t>(i)]->SetBrakeTorque(brake * kForceAmount);
    }
    wantedRpm *= 1 - brake;
  }
};

TEST_F(PursuitCarTest, DrivesTurnsAndBrakesOnFullDemand) {
  Ground(3000);
  const Car made = MakeCar({0, 1.0f, -1000});
  Driver d{{made.root, made.body, made.wheels}};
  d.car.body->SetDrag(0.05f);
  // Heavy wheels, as the game's vehicles have. Even so the full 5500 N·m
  // demand spins the driven wheels far past the road speed, and the brake
  // first has to spin them down before the tyres slow the car.
  for (WheelCollider* w : d.car.wheels) w->SetMass(250);
  StepSeconds(1.0);
  for (int i = 0; i < 250; ++i) {
    d.Step(1, 0, 0);
    Step(1);
  }
  const float straight = Flat(d.car.body->Velocity());
  EXPECT_GT(straight, 15.0f);
  float maxTilt = 0;
  for (int i = 0; i < 150; ++i) {
    d.Step(0.4f, 0, 0.5f);
    Step(1);
    maxTilt = std::max(maxTilt, Vec3::Angle(d.car.root->transform().Up(), Vec3::Up()));
  }
  const Vec3 fwd = d.car.root->transform().Forward();
  EXPECT_GT(std::atan2(fwd.x, fwd.z) * kRad2Deg, 45.0f);  // turned right
  EXPECT_LT(maxTilt, 12.0f);
  int steps = 0;
  float before = Flat(d.car.body->Velocity()), lockedDecel = 0;
  while (Flat(d.car.body->Velocity()) > 0.2f && steps < 800) {
    d.Step(0, 1, 0);
    Step(1);
    ++steps;
    maxTilt = std::max(maxTilt, Vec3::Angle(d.car.root->transform().Up(), Vec3::Up()));
    const float now = Flat(d.car.body->Velocity());
    bool locked = true;
    for (WheelCollider* w : d.car.wheels) locked = locked && std::fabs(w->Rpm()) < 1;
    if (locked && now > 2) lockedDecel = std::max(lockedDecel, (before - now) / 0.02f);
    before = now;
  }
  EXPECT_LT(steps, 600);
  // all four wheels held: the sliding tyres stop the car at about half a g
  EXPECT_GT(lockedDecel, 4.0f);
  EXPECT_LT(lockedDecel, 9.0f);
  EXPECT_LT(maxTilt, 12.0f);
  for (WheelCollider* w : d.car.wheels) EXPECT_TRUE(w->IsGrounded());
}

TEST_F(PursuitCarTest, SphereCastFanSeesObstaclesNotTheRoadOrItself) {
  Ground(400);
  const Car made = MakeCar({0, 1.0f, 0});
  Driver d{{made.root, made.body, made.wheels}};
  StepSeconds(1.0);
  GameObject* wall = world().CreateObject("Wall");
  wall->transform().SetPosition({0, 1, 10});
  wall->AddComponent<BoxCollider>(Vec3{4, 2, 0.5f});
  GameObject* traffic = Box("Traffic", {8, 1, 8}, {1.8f, 1.4f, 4}, 1200);
  traffic->GetComponent<RigidBody>()->SetKinematic(true);
  Step(1);
  const Vec3 from = d.car.root->transform().Position();
  RaycastHit hit;
  ASSERT_TRUE(physics->SphereCast(from, 1, Vec3::Forward(), hit, 15));
  EXPECT_EQ(hit.collider->gameObject().Name(), "Wall");
  EXPECT_NEAR(hit.distance, 10 - 0.25f - 1 - from.z, 0.05f);
  // turned 45 degrees to the right it finds the traffic car
  ASSERT_TRUE(physics->SphereCast(from, 1, Quat::Euler(0, 45, 0) * Vec3::Forward(), hit, 15));
  EXPECT_EQ(hit.collider->gameObject().Name(), "Traffic");
  EXPECT_EQ(hit.rigidBody, traffic->GetComponent<RigidBody>());
  // to the left there is nothing but road, which it does not report
  EXPECT_FALSE(physics->SphereCast(from, 1, Quat::Euler(0, -60, 0) * Vec3::Forward(), hit, 15));
}

}  // namespace
}  // namespace physics_test
