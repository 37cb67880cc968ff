// The bike's per-frame and per-step rules at their edges: the back tyre's
// slip factor (moved once per step, never divided by zero), coasting and
// handbrake torques, the gearbox at a standstill, brake-while-turning, the
// engine sound's update rhythm and the airborne body.
#include <gtest/gtest.h>

#include <cmath>

#include "content/vehicles/RideCourse.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "vehicles/BikeControl.h"

namespace {

using content::RideCourse;

TEST(BikeRules, TheBackTyresSlipMovesOncePerStep) {
  // One frame of one physics step from a fresh bike: the slip factor is 0.02.
  RideCourse c(0, 0.02, true, {0, 0, -2000});
  BikeControl& b = c.bike();
  b.Slip = 0;
  c.Frames(1);
  EXPECT_NEAR(b.Slip, 0.02f, 1e-6f);
  EXPECT_NEAR(b.Wheels[1].Collider->ForwardFriction().stiffness, b.BikeSettings.Stiffness / 0.02f, 1e-3f);
}

TEST(BikeRules, HandbrakeAtSpeedWithTheThrottleShutDividesByNoZero) {
  RideCourse c(0, 0.02, true, {0, 0, -2000});
  BikeControl& b = c.bike();
  c.rig().body->SetVelocity({0, 0, 50 / 2.23694f});
  b.Speed = 50;
  b.Slip = 0;  // the state of a bike's first step
  c.Handbrake(true);
  c.Frames(1);
  EXPECT_TRUE(b.Braking);
  const float stiffness = b.Wheels[1].Collider->SidewaysFriction().stiffness;
  EXPECT_TRUE(std::isfinite(stiffness));
  EXPECT_NEAR(stiffness, b.BikeSettings.Stiffness / BikeControl::kMinSlip, 1e-3f);
  c.Frames(20);
  EXPECT_TRUE(std::isfinite(c.Position().z));
  // Below 35 mph the handbrake holds only the back wheel.
  c.rig().body->SetVelocity({0, 0, 20 / 2.23694f});
  c.Frames(2);
  EXPECT_EQ(b.Wheels[1].Collider->BrakeTorque(), b.BikeSettings.BrakePower);
  EXPECT_LT(b.Wheels[0].Collider->BrakeTorque(), b.BikeSettings.BrakePower);
}

TEST(BikeRules, CoastingBrakesBothWheelsGently) {
  RideCourse c(0);
  BikeControl& b = c.bike();
  c.Throttle(1);
  c.Seconds(2);
  c.Throttle(0);
  c.Frames(3);
  for (const BikeControl::WheelComponent& w : b.Wheels) {
    EXPECT_EQ(w.Collider->BrakeTorque(), 3000.0f);
    EXPECT_EQ(w.Collider->MotorTorque(), 0.0f);
  }
}

TEST(BikeRules, ThrottleAtAStandstillLeavesReverseAtOnceThenWaitsASecond) {
  RideCourse c(0);
  BikeControl& b = c.bike();
  ASSERT_EQ(b.CurrentGear, 0);
  c.Throttle(1);
  c.Frames(1);
  EXPECT_EQ(b.CurrentGear, 1);
  const double at = c.world().time().timeSinceLevelLoad;
  EXPECT_NEAR(b.ShiftDelay, at + 1, 0.05);
  c.Until([&] { return b.CurrentGear != 1; }, 5);
  EXPECT_GE(c.world().time().timeSinceLevelLoad, at + 0.98);
}

TEST(BikeRules, BrakingWhileTurningAtSpeedKeepsTheThrottleOpen) {
  struct Case {
    float throttle;
    bool handbrake;
    bool braking;
  } cases[] = {{-1, false, true}, {-0.5f, false, false}, {-0.5f, true, true}};
  for (const Case& k : cases) {
    RideCourse c(1);
    BikeControl& b = c.bike();
    c.Throttle(1);
    c.Until([&] { return b.Speed >= 40; }, 10);
    c.Steer(0.5f);
    c.Throttle(k.throttle);
    c.Handbrake(k.handbrake);
    c.Frames(1);
    EXPECT_EQ(b.Acceleration, 1.0f) << k.throttle << " " << k.handbrake;
    EXPECT_EQ(b.Braking, k.braking) << k.throttle << " " << k.handbrake;
  }
}

TEST(BikeRules, TheEngineSoundChangesOnEveryThirdFrameOnly) {
  RideCourse c(0);
  BikeControl& b = c.bike();
  c.Throttle(1);
  c.Frames(30);
  float last = b.BikeSounds.HighEngine->Pitch();
  int changes = 0;
  for (int f = 0; f < 60; ++f) {
    c.Frames(1);
    const float now = b.BikeSounds.HighEngine->Pitch();
    if (now != last) {
      ++changes;
      EXPECT_EQ(c.world().time().frameCount % 3, 0);
    }
    last = now;
  }
  EXPECT_GT(changes, 5);
}

TEST(BikeRules, InTheAirTheBodyIsPulledDownAndSpinsFreer) {
  RideCourse c(0, 0.02);
  BikeControl& b = c.bike();
  c.rig().root->transform().SetPosition(c.Position() + engine::Vec3(0, 6, 0));
  c.Frames(2);
  EXPECT_FALSE(b.Grounded);
  EXPECT_EQ(c.rig().body->AngularDrag(), 1.0f);
  EXPECT_NEAR((c.rig().body->CenterOfMass() - engine::Vec3(0, 0.2f, 0)).Length(), 0.0f, 1e-5f);
  // Falling faster than gravity alone: the extra pull of the air rule.
  const float vy = c.rig().body->Velocity().y;
  c.Frames(5);
  EXPECT_LT(c.rig().body->Velocity().y - vy, -9.81f * 0.1f - 1.0f);
  EXPECT_TRUE(c.Until([&] { return b.Grounded; }, 3));
  c.Frames(5);
  EXPECT_EQ(c.rig().body->AngularDrag(), 10.0f);
  EXPECT_FALSE(b.Crashed);
}

}  // namespace
