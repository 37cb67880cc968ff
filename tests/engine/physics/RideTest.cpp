// The police bike as the game sets it up: two wheel colliders with the game's
// soft suspension, heavy wheels and tyre curves, the low centre of mass, roll
// frozen, angular drag 10, and the drivetrain rules the bike runs every
// physics step (smoothed wheel-speed target, efficiency table, gear ratios,
// brake and coast torques, back-tyre slip). Ridden here by a scripted rider.
#include <algorithm>
#include <cmath>
#include <functional>

#include "PhysicsTestScene.h"

namespace physics_test {
namespace {

using RideTest = PhysicsFixture;

constexpr float kMph = 2.23694f;
constexpr float kEfficiency[21] = {0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
                                   0.7f, 0.6f,  0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.2f, 0.1f, 0.05f};
constexpr float kGears[6] = {-10, 9, 6, 4.5f, 3, 2.5f};

struct PoliceBike : TwoWheeler {
  float slip = 0, wantedRpm = 0, motorRpm = 0, motor = 0;
  int gear = 1;
  float shiftDelay = 0, clock = 0;

  float Speed() const { return body->Velocity().Length() * kMph; }

  // One physics step of the bike's own rules; `steer` is -1..1.
  void Drive(float acceleration, bool braking, float steer, float dt) {
    clock += dt;
    const float speed = Speed();
    const bool grounded = front->IsGrounded() || back->IsGrounded();
    if ((body->CenterOfMass() - Vec3{0, -0.6f, 0}).LengthSquared() >= 1e-10f) {
      body->SetConstraints(kFreezeRotationZ);
      body->SetCenterOfMass({0, -0.6f, 0});
    }
    wantedRpm = acceleration * 5500 * 0.1f + wantedRpm * 0.9f;
    if (!braking && acceleration >= 0) {
      front->SetBrakeTorque(acceleration == 0 ? 3000.0f : 0.0f);
      back->SetBrakeTorque(acceleration == 0 ? 3000.0f : 0.0f);
      slip += (1 - slip) * 0.02f;
    } else {
      slip += (1 - slip) * (speed > 1 ? 0.002f : 0.02f);
      wantedRpm = 0;
      back->SetBrakeTorque(8000);
      if (acceleration < 0) front->SetBrakeTorque(8000);
    }
    WheelFrictionCurve f = back->ForwardFriction(), s = back->SidewaysFriction();
    f.stiffness = s.stiffness = 1.0f / slip;
    back->SetForwardFriction(f);
    back->SetSidewaysFriction(s);
    const float r = kGears[gear];
    motorRpm = motorRpm * 0.95f + std::fabs(back->Rpm() * r) * 0.05f;
    if (motorRpm > 5500) motorRpm = 5200;
    const int index = std::clamp(static_cast<int>(std::nearbyint(motorRpm / 250)), 0, 20);
    const float torque = 120 * r * kEfficiency[index];  // BikePower
    if (std::fabs(back->Rpm()) > std::fabs(wantedRpm) || braking || acceleration == 0)
      motor = 0;
    else if (speed < 220)
      motor = torque + motor * 0.9f;
    else
      motor = 0;
    back->SetMotorTorque(motor);
    front->SetSteerAngle(steer * (30.0f / std::clamp(speed / 30.0f, 1.0f, 30.0f)));
    if (!grounded) {
      body->SetCenterOfMass({0, 0.2f, 0});
      body->SetAngularDrag(1);
      body->AddForce({0, -10000, 0});
    } else {
      body->SetAngularDrag(10);
    }
    // automatic gearbox
    if (clock >= shiftDelay) {
      if (motorRpm > 4000 && acceleration > 0 && speed > 10 && !braking && gear < 5) {
        ++gear;
        shiftDelay = clock + 1;
      } else if (gear >= 2 && motorRpm < 1500) {
        --gear;
        shiftDelay = clock + 0.1f;
      }
    }
  }
};

// The police bike's numbers: soft springs, heavy wheels, its own tyres.
PoliceBike MakePoliceBike(World& w, const Vec3& pos) {
  PoliceBike b;
  static_cast<TwoWheeler&>(b) = MakeTwoWheeler(
      w, pos,
      {.name = "PoliceBike",
       .mass = 300,
       .box = {0.4f, 0.6f, 1.8f},
       .boxCenter = {0, 0.45f, 0},
       .centerOfMass = {0, -0.6f, 0},
       .wheelZ = 0.8f,
       .frontName = "Front WheelCollider",
       .backName = "Back WheelCollider",
       .radius = 0.3f,
       .spring = 3500,
       .damper = 4000,
       .wheelMass = 1000,
       .tyres = [](WheelCollider& wc) {
         // the extremum values stay at the wheel's defaults
         auto curve = [](WheelFrictionCurve c, float asymptoteValue, float extremumSlip, float asymptoteSlip) {
           c.asymptoteValue = asymptoteValue;
           c.extremumSlip = extremumSlip;
           c.asymptoteSlip = asymptoteSlip;
           c.stiffness = 1;
           return c;
         };
         wc.SetForwardFriction(curve(wc.ForwardFriction(), 0.5f, 0.4f, 0.8f));
         wc.SetSidewaysFriction(curve(wc.SidewaysFriction(), 0.75f, 0.2f, 0.5f));
       }});
  return b;
}

float Pitch(const Transform& t) { return std::fabs(std::fmod(t.EulerAngles().x + 540.0f, 360.0f) - 180.0f); }
float Roll(const Transform& t) { return std::fabs(std::fmod(t.EulerAngles().z + 540.0f, 360.0f) - 180.0f); }

TEST_F(RideTest, BikeStandsStillOnItsSoftSuspension) {
  // riding, the lowest graphics tier, the default step, menus
  for (float dt : {0.016f, 0.02f, 0.03f, 0.05f}) {
    world().time().fixedDeltaTime = dt;
    SetFrameTime(dt);
    Ground(1000);
    PoliceBike bike = MakePoliceBike(world(), {0, 0.7f, 0});
    for (int i = 0; i < 100; ++i) {
      bike.Drive(0, false, 0, dt);
      Step(1);
    }
    const Vec3 parked = bike.root->transform().Position();
    float maxSpeed = 0;
    for (int i = 0; i < 100; ++i) {
      bike.Drive(0, false, 0, dt);
      Step(1);
      maxSpeed = std::max(maxSpeed, bike.body->Velocity().Length());
    }
    EXPECT_LT((bike.root->transform().Position() - parked).Length(), 0.003f) << dt;
    EXPECT_LT(maxSpeed, 0.02f) << dt;
    EXPECT_TRUE(bike.front->IsGrounded()) << dt;
    EXPECT_TRUE(bike.back->IsGrounded()) << dt;
    EXPECT_LT(Pitch(bike.root->transform()), 2.0f) << dt;
    EXPECT_NEAR(bike.back->Rpm(), 0.0f, 1.0f) << dt;
    world().DestroyImmediate(bike.root);
    world().DestroyImmediate(world().Find("Ground"));
  }
}

TEST_F(RideTest, BikeAcceleratesShiftsUpAndBrakesToAStop) {
  Ground(3000);
  PoliceBike bike = MakePoliceBike(world(), {0, 0.7f, -1200});
  for (int i = 0; i < 50; ++i) {
    bike.Drive(0, false, 0, 0.02f);
    Step(1);
  }
  float maxPitch = 0;
  float speedAt2s = 0;
  for (int i = 0; i < 400; ++i) {
    bike.Drive(1, false, 0, 0.02f);
    Step(1);
    maxPitch = std::max(maxPitch, Pitch(bike.root->transform()));
    if (i == 99) speedAt2s = bike.Speed();
  }
  const float top = bike.Speed();
  // The wheels weigh 1000 kg each: spinning them up costs as much as
  // carrying another 500 kg per wheel, so the pull is gentle but steady.
  EXPECT_GT(speedAt2s, 3.0f);
  EXPECT_GT(top, 14.0f);
  EXPECT_GT(top, speedAt2s + 8.0f);
  EXPECT_GE(bike.gear, 3);
  EXPECT_LT(maxPitch, 15.0f);
  EXPECT_LT(Roll(bike.root->transform()), 0.5f);
  EXPECT_LT(std::fabs(bike.root->transform().Position().x), 1.0f);
  // Rolling, the back wheel's rpm matches the road speed.
  const float rollingRpm = bike.body->Velocity().z / (2 * kPi * 0.3f) * 60;
  EXPECT_NEAR(bike.front->Rpm(), rollingRpm, 0.05f * rollingRpm);
  EXPECT_GT(bike.back->Rpm(), 0.9f * rollingRpm);
  WheelHit hit;
  ASSERT_TRUE(bike.back->GetGroundHit(hit));
  EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);
  // Full brake (negative throttle): both wheels at 8000 N·m.
  const float z0 = bike.root->transform().Position().z;
  int steps = 0;
  maxPitch = 0;
  while (bike.Speed() > 0.5f && steps < 1000) {
    bike.Drive(-1, false, 0, 0.02f);
    Step(1);
    ++steps;
    maxPitch = std::max(maxPitch, Pitch(bike.root->transform()));
  }
  const float distance = bike.root->transform().Position().z - z0;
  const float v0 = top / kMph;
  EXPECT_LT(steps, 1000);
  // No better than 1.2 g, no worse than 0.3 g.
  EXPECT_GT(distance, v0 * v0 / (2 * 1.2f * 9.81f));
  // (the back wheel first has to stop spinning: 45 kg m2 at over 1000 rpm)
  EXPECT_LT(distance, v0 * v0 / (2 * 0.2f * 9.81f));
  EXPECT_LT(maxPitch, 20.0f);
  EXPECT_TRUE(bike.front->IsGrounded());
  EXPECT_TRUE(bike.back->IsGrounded());
}

TEST_F(RideTest, BikeSteersThroughATurnAtSpeed) {
  Ground(3000);
  PoliceBike bike = MakePoliceBike(world(), {0, 0.7f, 0});
  StepSeconds(0.5);
  bike.body->SetVelocity({0, 0, 40 / kMph});
  bike.slip = 1;
  for (int i = 0; i < 50; ++i) {
    bike.Drive(1, false, 0, 0.02f);
    Step(1);
  }
  const float speedIn = bike.Speed();
  float minSpeed = 1e9f;
  float maxRoll = 0;
  int airborne = 0;
  for (int i = 0; i < 150; ++i) {
    bike.Drive(1, false, 1, 0.02f);
    Step(1);
    minSpeed = std::min(minSpeed, bike.Speed());
    maxRoll = std::max(maxRoll, Roll(bike.root->transform()));
    if (!bike.front->IsGrounded() || !bike.back->IsGrounded()) ++airborne;
  }
  const Vec3 fwd = bike.root->transform().Forward();
  const float heading = std::atan2(fwd.x, fwd.z) * kRad2Deg;
  // Three seconds at 40 mph with 22.5 degrees of lock (far past the front
  // tyre's peak slip): round a corner to the right at about a third of a g.
  EXPECT_GT(heading, 25.0f);
  EXPECT_GT(minSpeed, 0.6f * speedIn);
  EXPECT_LT(maxRoll, 1.0f);
  EXPECT_EQ(airborne, 0);
  // The velocity follows the heading: the tyres hold the turn.
  const Vec3 v = bike.body->Velocity();
  EXPECT_GT(Vec3::Dot(v.Normalized(), fwd), 0.95f);
}

// The camera modes and graphics tiers change the physics step; the same ride
// must make the same turn whatever the step.
TEST_F(RideTest, BikeTurnsTheSameAtEveryStepLength) {
  std::vector<float> headings, speeds;
  for (float dt : {0.016f, 0.02f, 0.03f}) {
    world().time().fixedDeltaTime = dt;
    SetFrameTime(dt);
    Ground(3000);
    PoliceBike bike = MakePoliceBike(world(), {0, 0.7f, 0});
    StepSeconds(0.5);
    for (WheelCollider* w : {bike.front, bike.back}) w->SetBrakeTorque(0);
    for (float t = 0; t < 2.0f; t += dt) {
      bike.body->SetVelocity({0, 0, 35 / kMph});
      Step(1);
    }
    bike.front->SetSteerAngle(12);
    bike.back->SetMotorTorque(250);
    StepSeconds(3.0);
    const Vec3 fwd = bike.root->transform().Forward();
    headings.push_back(std::atan2(fwd.x, fwd.z) * kRad2Deg);
    speeds.push_back(bike.Speed());
    EXPECT_TRUE(bike.front->IsGrounded() && bike.back->IsGrounded()) << dt;
    EXPECT_LT(Roll(bike.root->transform()), 1.0f) << dt;
    world().DestroyImmediate(bike.root);
    world().DestroyImmediate(world().Find("Ground"));
  }
  ASSERT_GT(headings[1], 20.0f);
  EXPECT_NEAR(headings[0], headings[1], 0.1f * headings[1]);
  EXPECT_NEAR(headings[2], headings[1], 0.1f * headings[1]);
  EXPECT_NEAR(speeds[0], speeds[1], 0.1f * speeds[1]);
  EXPECT_NEAR(speeds[2], speeds[1], 0.1f * speeds[1]);
}

// The rider's lean is not simulated: each frame the bike's own code rolls the
// body towards the lean target through its transform (roll is frozen in the
// body), and keeps its wheel colliders pointing straight down. It does so
// between frames here and, as the bike's controller does, in Update after the
// frame's steps; either way the bike is drawn where it rides.
class LeanWriter : public Component {
 public:
  std::function<void()> lean;
  void Update() override {
    if (lean) lean();
  }
};

TEST_F(RideTest, LeanSetThroughTheTransformHoldsWhileRiding) {
  for (bool inUpdate : {false, true}) {
    std::vector<float> speeds;
    for (float lean : {0.0f, -15.0f}) {
      const std::string label = std::to_string(lean) + (inUpdate ? " in Update" : " between frames");
      Ground(3000);
      PoliceBike bike = MakePoliceBike(world(), {0, 0.7f, 0});
      bike.body->SetInterpolate(true);
      SetFrameTime(0.01);  // two frames per step
      StepSeconds(0.5);
      for (WheelCollider* w : {bike.front, bike.back}) w->SetBrakeTorque(0);
      for (int i = 0; i < 200; ++i) {
        bike.body->SetVelocity({0, 0, 30 / kMph});
        Step(1);
      }
      Transform& t = bike.root->transform();
      auto holdLean = [&] {
        const float dt = 0.01f;
        const float roll = std::fmod(t.LocalEulerAngles().z + 540.0f, 360.0f) - 180.0f;
        t.SetLocalRotation(t.LocalRotation() * Quat::Euler(0, 0, 5 * dt * (lean - roll)));
        for (WheelCollider* w : {bike.front, bike.back}) {
          Transform& wt = w->transform();
          wt.SetRotation(Quat::FromToRotation(wt.Up(), Vec3::Up()) * wt.Rotation());
        }
      };
      auto* writer = bike.root->AddComponent<LeanWriter>();
      if (inUpdate) writer->lean = holdLean;
      float maxRollError = 0, maxDrawnLag = 0;
      int airborne = 0;
      for (int i = 0; i < 300; ++i) {
        if (!inUpdate) holdLean();
        bike.back->SetMotorTorque(120);
        Step(1);
        const float roll = std::fmod(t.LocalEulerAngles().z + 540.0f, 360.0f) - 180.0f;
        if (i > 150) maxRollError = std::max(maxRollError, std::fabs(roll - lean));
        // drawn where it rides: no further behind than one step of its motion
        maxDrawnLag = std::max(maxDrawnLag, Vec3::Distance(t.Position(), bike.body->Position()) -
                                                bike.body->Velocity().Length() * 0.02f);
        if (!bike.front->IsGrounded() || !bike.back->IsGrounded()) ++airborne;
      }
      EXPECT_LT(maxRollError, 1.0f) << label;
      EXPECT_LT(maxDrawnLag, 0.05f) << label;
      EXPECT_EQ(airborne, 0) << label;
      EXPECT_LT(std::fabs(bike.body->Velocity().x), 1.0f) << label;
      EXPECT_LT(bike.root->transform().Position().y, 0.6f) << label;
      speeds.push_back(bike.body->Velocity().z);
      world().DestroyImmediate(bike.root);
      world().DestroyImmediate(world().Find("Ground"));
    }
    ASSERT_GT(speeds[0], 4.0f);
    EXPECT_NEAR(speeds[1], speeds[0], 0.05f * speeds[0]);  // leaning costs no speed
  }
}

TEST_F(RideTest, BikeRidesOverBumpsAndAKerb) {
  struct Case {
    float height;  // m
    float speed;   // mph
  } cases[] = {{0.03f, 30}, {0.06f, 50}, {0.12f, 30}, {0.15f, 60}};
  for (const Case& c : cases) {
    Ground(1000);
    // a row of bumps, then a kerb up to a raised pavement
    std::vector<GameObject*> bits;
    for (int k = 0; k < 4; ++k) {
      GameObject* bump = world().CreateObject("Bump");
      bump->transform().SetPosition({0, c.height / 2, 20.0f + 6.0f * k});
      bump->AddComponent<BoxCollider>(Vec3{6, c.height, 0.5f});
      bits.push_back(bump);
    }
    GameObject* kerb = world().CreateObject("Kerb");
    kerb->transform().SetPosition({0, c.height / 2, 60 + 100});
    kerb->AddComponent<BoxCollider>(Vec3{30, c.height, 200});
    bits.push_back(kerb);
    PoliceBike bike = MakePoliceBike(world(), {0, 0.7f, -60});
    StepSeconds(0.5);
    bike.slip = 1;
    // held at speed until the heavy wheels have spun up
    for (int i = 0; i < 100; ++i) {
      bike.body->SetVelocity({0, 0, c.speed / kMph});
      bike.Drive(1, false, 0, 0.02f);
      Step(1);
    }
    float maxPitch = 0, maxRoll = 0, maxLift = 0;
    int airborne = 0;
    for (int i = 0; i < 400; ++i) {
      bike.Drive(1, false, 0, 0.02f);
      Step(1);
      const Transform& t = bike.root->transform();
      maxPitch = std::max(maxPitch, Pitch(t));
      maxRoll = std::max(maxRoll, Roll(t));
      const float groundY = t.Position().z > 60 ? c.height : 0.0f;
      maxLift = std::max(maxLift, t.Position().y - groundY);
      if (!bike.front->IsGrounded() && !bike.back->IsGrounded()) ++airborne;
    }
    const Transform& t = bike.root->transform();
    EXPECT_GT(t.Position().z, 62.0f) << c.height << " " << c.speed << " " << bike.Speed();
    EXPECT_GT(t.Position().y, c.height + 0.2f) << c.height << " " << c.speed;  // up on the pavement
    EXPECT_LT(maxPitch, 20.0f) << c.height << " " << c.speed;
    EXPECT_LT(maxRoll, 1.0f) << c.height << " " << c.speed;
    EXPECT_LT(maxLift, 1.2f) << c.height << " " << c.speed;
    EXPECT_LT(airborne, 15) << c.height << " " << c.speed;
    EXPECT_LT(std::fabs(t.Position().x), 1.0f) << c.height << " " << c.speed;
    world().DestroyImmediate(bike.root);
    for (GameObject* b : bits) world().DestroyImmediate(b);
    world().DestroyImmediate(world().Find("Ground"));
  }
}

// Off a ramp at speed: in the air the bike runs with its airborne centre of
// mass (moved there and back every step), low angular drag and the extra
// downward pull; it lands on its wheels and rides on.
TEST_F(RideTest, BikeJumpsOffARampAndLandsOnItsWheels) {
  Ground(1000);
  GameObject* ramp = world().CreateObject("Ramp");
  ramp->transform().SetRotation(Quat::Euler(-12, 0, 0));
  ramp->transform().SetPosition({0, 0.6f, 30});
  ramp->AddComponent<BoxCollider>(Vec3{6, 0.4f, 8});
  PoliceBike bike = MakePoliceBike(world(), {0, 0.7f, -40});
  StepSeconds(0.5);
  bike.slip = 1;
  for (int i = 0; i < 100; ++i) {
    bike.body->SetVelocity({0, 0, 50 / kMph});
    bike.Drive(1, false, 0, 0.02f);
    Step(1);
  }
  float takeOff = 0;
  int airSteps = 0, groundedAfter = 0;
  bool landed = false;
  float maxPitch = 0, maxSpeed = 0;
  for (int i = 0; i < 250; ++i) {
    bike.Drive(1, false, 0, 0.02f);
    Step(1);
    const bool air = !bike.front->IsGrounded() && !bike.back->IsGrounded();
    if (air && airSteps++ == 0) takeOff = Flat(bike.body->Velocity());
    if (airSteps > 5 && !air) landed = true;
    if (landed && bike.front->IsGrounded() && bike.back->IsGrounded()) ++groundedAfter;
    maxPitch = std::max(maxPitch, Pitch(bike.root->transform()));
    maxSpeed = std::max(maxSpeed, bike.body->Velocity().Length());
    EXPECT_TRUE(std::isfinite(bike.root->transform().Position().y));
  }
  EXPECT_GT(airSteps, 5);  // it did fly
  EXPECT_TRUE(landed);
  EXPECT_GT(groundedAfter, 100);
  EXPECT_LT(maxPitch, 35.0f);
  EXPECT_LT(maxSpeed, 30.0f);  // no kick from the landing
  EXPECT_LT(Roll(bike.root->transform()), 1.0f);
  EXPECT_LT(bike.root->transform().Position().y, 0.5f);
  EXPECT_GT(Flat(bike.body->Velocity()), 0.5f * takeOff);
  EXPECT_NEAR(bike.body->CenterOfMass().y, -0.6f, 1e-4f);
}

}  // namespace
}  // namespace physics_test
