// The wheel model: a four-wheel car and a two-wheel bike on flat ground.
#include <algorithm>
#include <cmath>
#include <string>

#include "PhysicsTestScene.h"

namespace physics_test {
namespace {

using WheelTest = PhysicsFixture;

TEST_F(WheelTest, FrictionCurveShape) {
  WheelFrictionCurve c;  // 0.4 / 1.0 peak, 0.8 / 0.5 asymptote
  EXPECT_EQ(c.Evaluate(0), 0.0f);
  EXPECT_NEAR(c.Evaluate(0.4f), 1.0f, 1e-6f);
  EXPECT_NEAR(c.Evaluate(0.8f), 0.5f, 1e-6f);
  EXPECT_NEAR(c.Evaluate(3.0f), 0.5f, 1e-6f);
  EXPECT_LT(c.Evaluate(0.2f), 1.0f);
  EXPECT_GT(c.Evaluate(0.6f), 0.5f);
  c.stiffness = 2;
  EXPECT_NEAR(c.Evaluate(-0.4f), 2.0f, 1e-6f);
}

TEST_F(WheelTest, ParkedCarSitsStillWithoutCreepOrShaking) {
  for (int run = 0; run < 4; ++run) {
    const float step = run % 2 ? 0.05f : 0.016f;
    world().time().fixedDeltaTime = step;
    if (run < 2) Ground();
    else MeshGround();
    Car car = MakeCar({0, 1.0f, 0});
    StepSeconds(3.0);
    for (WheelCollider* w : car.wheels) EXPECT_TRUE(w->IsGrounded());
    const Vec3 p0 = car.root->transform().Position();
    float maxSpeed = 0, maxSpin = 0;
    for (int i = 0; i < 150; ++i) {
      Step(1);
      maxSpeed = std::max(maxSpeed, car.body->Velocity().Length());
      maxSpin = std::max(maxSpin, car.body->AngularVelocity().Length());
    }
    EXPECT_LT((car.root->transform().Position() - p0).Length(), 0.002f) << step;
    EXPECT_LT(maxSpeed, 0.01f) << step;
    EXPECT_LT(maxSpin, 0.5f) << step;
    // not sunk: the body stays above the wheels' reach of the road
    EXPECT_GT(car.root->transform().Position().y, 0.3f) << step;
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 300.0f) << step;
    EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.01f);
    world().DestroyImmediate(car.root);
    world().DestroyImmediate(world().Find("Ground"));
  }
}

TEST_F(WheelTest, TooSoftSpringBottomsOutInsteadOfSinking) {
  MeshGround();
  Car car = MakeCar({0, 1.0f, 0});
  for (WheelCollider* w : car.wheels) {
    w->SetSpring(2000);  // carries a tenth of the car
    w->SetDamper(1000);
  }
  StepSeconds(3.0);
  const float y = car.root->transform().Position().y;
  // Wheels fully compressed: the wheel origin sits one radius above the road.
  EXPECT_NEAR(y, 0.35f, 0.02f);
  StepSeconds(1.0);
  EXPECT_NEAR(car.root->transform().Position().y, y, 0.002f);
  EXPECT_LT(car.body->Velocity().Length(), 0.01f);
}

TEST_F(WheelTest, CarAcceleratesToSteadySpeedThenBrakesToAStop) {
  Ground(1000);
  Car car = MakeCar({0, 1.0f, 0});
  car.body->SetDrag(0.3f);
  StepSeconds(1.0);
  for (int i = 2; i < 4; ++i) car.wheels[i]->SetMotorTorque(400);
  StepSeconds(12.0);
  const float v1 = car.body->Velocity().z;
  StepSeconds(1.0);
  const float v2 = car.body->Velocity().z;
  EXPECT_GT(v1, 3.0f);
  EXPECT_NEAR(v2, v1, 0.02f * v1);  // steady
  EXPECT_LT(std::fabs(car.root->transform().Position().x), 0.5f);  // straight
  EXPECT_GT(car.wheels[2]->Rpm(), 0.0f);
  EXPECT_NEAR(car.wheels[0]->Rpm(), v2 / 0.35f * 60 / (2 * kPi), 5.0f);  // free wheel rolls
  for (WheelCollider* w : car.wheels) {
    w->SetMotorTorque(0);
    w->SetBrakeTorque(3000);
  }
  StepSeconds(4.0);
  EXPECT_LT(car.body->Velocity().Length(), 0.05f);
  const Vec3 stopped = car.root->transform().Position();
  StepSeconds(2.0);
  EXPECT_LT((car.root->transform().Position() - stopped).Length(), 0.005f);
}

// A light driven wheel under a strong motor spins far past the tyre's grip
// peak and slides; with the traction limit on it pulls at its best grip and
// the car gets away faster, in both directions. Off, nothing changes.
TEST_F(WheelTest, TractionLimitKeepsALightDrivenWheelFromSpinning) {
  struct Case {
    float limit;   // 0: off
    float torque;  // N·m on each rear wheel; negative reverses
  } cases[] = {{0, 3000}, {0.4f, 3000}, {0, -3000}, {0.4f, -3000}};
  std::vector<float> speeds;
  for (const Case& c : cases) {
    Ground(1000);
    Car car = MakeCar({0, 1.0f, 0});
    for (WheelCollider* w : car.wheels) w->SetMass(8);
    StepSeconds(1.0);
    for (int i = 2; i < 4; ++i) {
      car.wheels[i]->SetMaxSlipRatio(c.limit);
      car.wheels[i]->SetMotorTorque(c.torque);
    }
    float maxSlip = 0;
    for (int i = 0; i < 150; ++i) {  // 3 s
      Step(1);
      WheelHit hit;
      if (i >= 10 && car.wheels[2]->GetGroundHit(hit)) maxSlip = std::max(maxSlip, std::fabs(hit.forwardSlip));
    }
    const std::string label = std::to_string(c.limit) + " " + std::to_string(c.torque);
    if (c.limit > 0) EXPECT_LE(maxSlip, c.limit + 0.05f) << label;
    else EXPECT_GT(maxSlip, 2.0f) << label;  // spinning
    EXPECT_LT(std::fabs(car.root->transform().Position().x), 0.5f) << label;
    speeds.push_back(std::fabs(car.body->Velocity().z));
    world().DestroyImmediate(car.root);
    world().DestroyImmediate(world().Find("Ground"));
  }
  EXPECT_GT(speeds[1], 1.3f * speeds[0]);
  EXPECT_GT(speeds[3], 1.3f * speeds[2]);
}

// The wheel spins up as a disc of its mass and radius: in the air a torque T
// for t seconds gives T·t / (½·m·r²), less a little air drag.
TEST_F(WheelTest, SpinInertiaFollowsMassAndRadius) {
  struct Case {
    float mass, radius;
  } cases[] = {{20, 0.3f}, {20, 0.6f}, {5, 0.3f}, {1000, 0.3f}};
  for (const Case& c : cases) {
    GameObject* o = Box("Held", {0, 50, 0});
    o->GetComponent<RigidBody>()->SetKinematic(true);
    GameObject* wo = world().CreateObject("Wheel", &o->transform());
    auto* w = wo->AddComponent<WheelCollider>();
    w->SetMass(c.mass);
    w->SetRadius(c.radius);
    w->SetMotorTorque(10);
    StepSeconds(1.0);
    const float inertia = 0.5f * c.mass * c.radius * c.radius;
    EXPECT_FLOAT_EQ(w->SpinInertia(), inertia);
    const float expectedRpm = 10.0f / inertia * 60.0f / (2 * kPi);
    EXPECT_NEAR(w->Rpm(), expectedRpm, 0.06f * expectedRpm) << c.mass << " " << c.radius;
    world().DestroyImmediate(o);
  }
}

TEST_F(WheelTest, FixedSteerDrivesACircle) {
  Ground(1000);
  Car car = MakeCar({0, 1.0f, 0});
  car.body->SetDrag(0.3f);
  StepSeconds(1.0);
  for (int i = 0; i < 2; ++i) car.wheels[i]->SetSteerAngle(20);
  for (int i = 2; i < 4; ++i) car.wheels[i]->SetMotorTorque(250);
  float turned = 0, maxFromStart = 0, maxRoll = 0;
  float lastYaw = car.root->transform().EulerAngles().y;
  for (int i = 0; i < 1000; ++i) {
    Step(1);
    const Vec3 e = car.root->transform().EulerAngles();
    float d = e.y - lastYaw;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    turned += d;
    lastYaw = e.y;
    maxFromStart = std::max(maxFromStart, Flat(car.root->transform().Position()));
    maxRoll = std::max(maxRoll, std::fabs(std::fmod(e.z + 180.0f, 360.0f) - 180.0f));
  }
  EXPECT_GT(turned, 360.0f);         // positive steer turns right (clockwise from above)
  EXPECT_LT(maxFromStart, 40.0f);    // around a circle, not away
  EXPECT_LT(maxRoll, 10.0f);         // and upright
}

TEST_F(WheelTest, SlidingSidewaysShowsALargeSidewaysSlip) {
  Ground(1000);
  Car car = MakeCar({0, 1.0f, 0});
  StepSeconds(1.0);
  car.body->SetVelocity({6, 0, 8});  // 37 degrees off the wheels' heading
  Step(1);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
  EXPECT_GT(hit.sidewaysSlip, 0.6f);  // sliding to the right
  EXPECT_NEAR(hit.sidewaysDir.x, 1.0f, 1e-3f);
}

using Bike = TwoWheeler;

// A light bike on stiff springs and the wheels' default tyres.
Bike MakeBike(World& w, const Vec3& pos) {
  return MakeTwoWheeler(w, pos,
                        {.name = "Bike",
                         .mass = 250,
                         .box = {0.3f, 0.5f, 1.6f},
                         .boxCenter = {0, 0.35f, 0},
                         .centerOfMass = {0, -0.2f, 0},
                         .wheelZ = 0.75f,
                         .frontName = "Front",
                         .backName = "Back",
                         .radius = 0.33f,
                         .spring = 3500 * 10,
                         .damper = 4000,
                         .wheelMass = 15});
}

TEST_F(WheelTest, TwoWheelBodyWithRollFrozenRidesStraightAndUpright) {
  Ground(2000);
  Bike bike = MakeBike(world(), {0, 0.8f, -400});
  StepSeconds(1.5);
  // standing: no creep, no rocking
  const Vec3 parked = bike.root->transform().Position();
  StepSeconds(1.0);
  EXPECT_LT((bike.root->transform().Position() - parked).Length(), 0.002f);
  EXPECT_LT(bike.body->Velocity().Length(), 0.01f);
  bike.body->SetVelocity({0, 0, 20});
  float maxRoll = 0, maxPitch = 0, minSpeed = 1e9f, maxSpeed = 0;
  for (int i = 0; i < 250; ++i) {
    // hold about 20 m/s
    bike.back->SetMotorTorque(bike.body->Velocity().z < 20 ? 150.0f : 0.0f);
    Step(1);
    const Vec3 e = bike.root->transform().EulerAngles();
    maxRoll = std::max(maxRoll, std::fabs(std::fmod(e.z + 180.0f, 360.0f) - 180.0f));
    maxPitch = std::max(maxPitch, std::fabs(std::fmod(e.x + 180.0f, 360.0f) - 180.0f));
    if (i > 50) {
      minSpeed = std::min(minSpeed, bike.body->Velocity().z);
      maxSpeed = std::max(maxSpeed, bike.body->Velocity().z);
    }
  }
  EXPECT_LT(maxRoll, 0.5f);
  EXPECT_LT(maxPitch, 2.0f);
  EXPECT_LT(std::fabs(bike.root->transform().Position().x), 0.2f);
  EXPECT_GT(minSpeed, 18.5f);
  EXPECT_LT(maxSpeed, 21.0f);
  EXPECT_TRUE(bike.back->IsGrounded());
  EXPECT_TRUE(bike.front->IsGrounded());
}

TEST_F(WheelTest, SameDriveSameDistanceAtAnyFrameRate) {
  // The game ties its physics step to the frame budget; the distance driven
  // must not depend on it.
  std::vector<float> distances;
  for (double fps : {30.0, 60.0, 144.0}) {
    world().time().fixedDeltaTime = static_cast<float>(1.0 / fps);
    SetFrameTime(1.0 / fps);
    Ground(1000);
    Car car = MakeCar({0, 1.0f, 0});
    car.body->SetDrag(0.2f);
    StepSeconds(1.5);
    const float z0 = car.root->transform().Position().z;
    for (int i = 2; i < 4; ++i) car.wheels[i]->SetMotorTorque(500);
    StepSeconds(4.0);
    for (WheelCollider* w : car.wheels) {
      w->SetMotorTorque(0);
      w->SetBrakeTorque(1500);
    }
    StepSeconds(3.0);
    distances.push_back(car.root->transform().Position().z - z0);
    world().DestroyImmediate(car.root);
    world().DestroyImmediate(world().Find("Ground"));
  }
  ASSERT_GT(distances[1], 10.0f);
  EXPECT_NEAR(distances[0], distances[1], 0.02f * distances[1]);
  EXPECT_NEAR(distances[2], distances[1], 0.02f * distances[1]);
}

// A vehicle that lands on a traffic car's roof (a kinematic body driven along
// its lane) is carried along by it with its brakes on, not scrubbed off.
TEST_F(WheelTest, BrakedCarIsCarriedByAMovingKinematicPlatform) {
  Ground(1000);
  GameObject* deck = world().CreateObject("Deck");
  deck->transform().SetPosition({0, 1.0f, 0});
  deck->AddComponent<BoxCollider>(Vec3{6, 0.4f, 12});
  auto* db = deck->AddComponent<RigidBody>();
  db->SetKinematic(true);
  Car car = MakeCar({0, 2.2f, 0});
  for (WheelCollider* w : car.wheels) w->SetBrakeTorque(3000);
  StepSeconds(1.0);
  const float dz = car.root->transform().Position().z - deck->transform().Position().z;
  for (int i = 0; i < 150; ++i) {
    const float speed = std::min(6.0f, 3.0f * 0.02f * static_cast<float>(i + 1));  // pulls away at 3 m/s2
    db->MovePosition(db->Position() + Vec3{0, 0, speed * 0.02f});
    Step(1);
  }
  EXPECT_NEAR(car.body->Velocity().z, 6.0f, 0.3f);
  EXPECT_NEAR(car.root->transform().Position().z - deck->transform().Position().z, dz, 0.3f);
}

TEST_F(WheelTest, KerbAtCitySpeedDoesNotFlipTheCar) {
  struct Case {
    float yaw;    // kerb edge against the direction of travel
    float speed;  // m/s
  } cases[] = {{0, 14}, {30, 14}, {60, 14}, {75, 20}, {30, 20}};
  for (const Case& c : cases) {
    Ground(1000);
    GameObject* kerb = world().CreateObject("Kerb");
    // a raised plateau whose near edge crosses the path at z = 30
    const Quat r = Quat::Euler(0, c.yaw, 0);
    kerb->transform().SetPosition(Vec3{0, 0.075f, 30} + r * Vec3{0, 0, 150});
    kerb->transform().SetRotation(r);
    kerb->AddComponent<BoxCollider>(Vec3{400, 0.15f, 300});
    Car car = MakeCar({0, 1.0f, 0});
    StepSeconds(1.0);
    car.body->SetVelocity({0, 0, c.speed});
    for (int i = 2; i < 4; ++i) car.wheels[i]->SetMotorTorque(150);
    float maxTilt = 0;
    for (int i = 0; i < 150; ++i) {
      Step(1);
      maxTilt = std::max(maxTilt, Vec3::Angle(car.root->transform().Up(), Vec3::Up()));
    }
    EXPECT_GT(car.root->transform().Position().y, 0.45f) << c.yaw << " " << c.speed;  // up on the kerb
    EXPECT_LT(maxTilt, 15.0f) << c.yaw << " " << c.speed;
    world().DestroyImmediate(car.root);
    world().DestroyImmediate(kerb);
    world().DestroyImmediate(world().Find("Ground"));
  }
}

}  // namespace
}  // namespace physics_test
