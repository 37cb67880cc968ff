// Rigid bodies: resting, teleports, kinematic moves, constraints, forces,
// sleep, interpolation and ragdoll joints.
#include <cmath>

#include "PhysicsTestScene.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"

namespace physics_test {
namespace {

using BodyTest = PhysicsFixture;

// A pile of boxes and a driven, steered car, run in a fresh world; returns a
// digest of every body's pose and velocities and every wheel's spin. Junk
// allocations between runs move every object in memory.
std::vector<float> RunPile(int junk) {
  std::vector<std::unique_ptr<char[]>> spacer;
  for (int i = 0; i < junk; ++i) spacer.emplace_back(new char[static_cast<size_t>(64 + 32 * i)]);
  World w;
  PhysicsSystem::Install(w);
  w.time().fixedDeltaTime = 0.02f;
  GameObject* g = w.CreateObject("Ground");
  g->transform().SetPosition({0, -0.5f, 0});
  g->AddComponent<BoxCollider>(Vec3{100, 1, 100});
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 12; ++i) {
    GameObject* o = w.CreateObject("B");
    o->transform().SetPosition({(i % 3) * 0.9f, 0.5f + (i / 3) * 1.05f, (i % 2) * 0.3f});
    o->AddComponent<BoxCollider>();
    bodies.push_back(o->AddComponent<RigidBody>());
    spacer.emplace_back(new char[static_cast<size_t>(48 * (i + junk + 1))]);
  }
  GameObject* car = w.CreateObject("Car");
  car->transform().SetPosition({-6, 0.6f, -4});
  car->AddComponent<BoxCollider>(Vec3{1.8f, 0.6f, 4.0f})->SetCenter({0, 0.3f, 0});
  RigidBody* carBody = car->AddComponent<RigidBody>();
  carBody->SetMass(1200);
  bodies.push_back(carBody);
  std::vector<WheelCollider*> wheels;
  for (int i = 0; i < 4; ++i) {
    GameObject* wo = w.CreateObject("Wheel", &car->transform());
    wo->transform().SetLocalPosition({i % 2 ? 0.8f : -0.8f, 0, i < 2 ? 1.4f : -1.4f});
    auto* wc = wo->AddComponent<WheelCollider>();
    wc->SetRadius(0.35f);
    wc->SetSuspensionDistance(0.25f);
    wheels.push_back(wc);
    spacer.emplace_back(new char[static_cast<size_t>(40 * (i + 2 * junk + 1))]);
  }
  for (int i = 0; i < 150; ++i) {
    for (int k = 0; k < 4; ++k) {
      wheels[k]->SetMotorTorque(k >= 2 ? 400.0f : 0.0f);
      if (k < 2) wheels[k]->SetSteerAngle(i > 50 ? 20.0f : 0.0f);
    }
    w.Tick(0.02);
  }
  std::vector<float> digest;
  for (RigidBody* rb : bodies) {
    const Transform& t = rb->transform();
    const Vec3 p = t.Position(), v = rb->Velocity(), av = rb->AngularVelocity();
    const Quat q = t.Rotation();
    digest.insert(digest.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, av.x, av.y, av.z});
  }
  for (WheelCollider* wc : wheels) digest.push_back(wc->Rpm());
  return digest;
}

TEST(PhysicsDeterminism, SameSceneSameResultWherever) {
  const std::vector<float> a = RunPile(0);
  const std::vector<float> b = RunPile(7);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;  // bit for bit
  // the car really drove and turned
  const size_t car = 12 * 13;
  EXPECT_GT(std::hypot(a[car] + 6, a[car + 2] + 4), 3.0f);
}

TEST_F(BodyTest, DroppedBoxComesToRestOnThePlane) {
  Ground();
  GameObject* box = Box("Box", {0, 3, 0});
  StepSeconds(4.0);
  auto& rb = *box->GetComponent<RigidBody>();
  EXPECT_NEAR(box->transform().Position().y, 0.5f, 0.03f);
  EXPECT_LT(rb.Velocity().Length(), 0.05f);
  // and stays there
  const Vec3 p = box->transform().Position();
  StepSeconds(1.0);
  EXPECT_LT((box->transform().Position() - p).Length(), 0.01f);
}

TEST_F(BodyTest, MovingTheTransformTeleportsAndKeepsVelocity) {
  GameObject* box = Box("Box", {0, 10, 0});
  auto& rb = *box->GetComponent<RigidBody>();
  rb.SetUseGravity(false);
  rb.SetVelocity({1, 0, 0});
  Step(5);
  box->transform().SetPosition({100, 10, 0});
  Step(1);
  EXPECT_NEAR(box->transform().Position().x, 100.02f, 1e-3f);
  EXPECT_NEAR(rb.Velocity().x, 1.0f, 1e-4f);
}

TEST_F(BodyTest, ConstraintsAndGravityOffHoldAFrozenProp) {
  Ground();
  GameObject* prop = Box("Prop", {0, 2, 0});
  auto& rb = *prop->GetComponent<RigidBody>();
  rb.SetUseGravity(false);
  rb.SetConstraints(kFreezeAll);
  rb.SetSolverIterations(1);
  rb.Sleep();
  EXPECT_TRUE(rb.IsSleeping());
  GameObject* hitter = Box("Hitter", {-3, 2, 0});
  auto& h = *hitter->GetComponent<RigidBody>();
  h.SetUseGravity(false);
  h.SetVelocity({5, 0, 0});
  auto* rec = prop->AddComponent<Recorder>();
  StepSeconds(1.0);
  EXPECT_EQ(rec->collisionEnters, 1);
  EXPECT_LT((prop->transform().Position() - Vec3{0, 2, 0}).Length(), 1e-4f);
  // released: falls
  rb.SetConstraints(kConstraintsNone);
  rb.SetUseGravity(true);
  rb.WakeUp();
  StepSeconds(0.5);
  EXPECT_LT(prop->transform().Position().y, 1.5f);
}

TEST_F(BodyTest, ForceModesGiveTheExpectedVelocityChange) {
  struct Case {
    ForceMode mode;
    float expected;  // m/s after one step of 0.02 s for 10 units on a 2 kg body
  } cases[] = {{ForceMode::Force, 10 * 0.02f / 2}, {ForceMode::Acceleration, 10 * 0.02f},
               {ForceMode::Impulse, 10 / 2.0f}, {ForceMode::VelocityChange, 10}};
  for (const Case& c : cases) {
    GameObject* o = Box("F", {0, 50, 0}, {1, 1, 1}, 2.0f);
    auto& rb = *o->GetComponent<RigidBody>();
    rb.SetUseGravity(false);
    Step(1);  // in the world
    rb.AddForce({10, 0, 0}, c.mode);
    Step(1);
    EXPECT_NEAR(rb.Velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
    world().DestroyImmediate(o);
  }
}

TEST_F(BodyTest, DepenetrationSpeedIsCapped) {
  Ground();
  // Both start half a metre deep in the ground.
  GameObject* slow = Box("Slow", {-3, 0.0f, 0});
  GameObject* fast = Box("Fast", {3, 0.0f, 0});
  slow->GetComponent<RigidBody>()->SetMaxDepenetrationVelocity(1.0f);
  fast->GetComponent<RigidBody>()->SetMaxDepenetrationVelocity(100.0f);
  StepSeconds(0.1);
  EXPECT_LT(slow->transform().Position().y, 0.15f);  // at most about 1 m/s
  EXPECT_GT(fast->transform().Position().y, slow->transform().Position().y + 0.05f);
  StepSeconds(2.0);
  EXPECT_NEAR(slow->transform().Position().y, 0.5f, 0.05f);  // out in the end
}

TEST_F(BodyTest, MassChangesAtRunTime) {
  GameObject* o = Box("M", {0, 50, 0}, {1, 1, 1}, 2.0f);
  auto& rb = *o->GetComponent<RigidBody>();
  rb.SetUseGravity(false);
  rb.AddForce({10, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb.Velocity().x, 5.0f, 1e-4f);
  rb.SetMass(1000);
  rb.AddForce({1000, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb.Velocity().x, 6.0f, 1e-4f);
}

TEST_F(BodyTest, KinematicTransformMovesGiveVelocityButFarJumpsTeleport) {
  GameObject* o = Box("K", {0, 50, 0});
  auto& rb = *o->GetComponent<RigidBody>();
  rb.SetKinematic(true);
  Step(2);
  o->transform().SetPosition({0.1f, 50, 0});  // 5 m/s at 0.02 s steps
  Step(1);
  EXPECT_NEAR(rb.Velocity().x, 5.0f, 1e-3f);
  EXPECT_NEAR(rb.Position().x, 0.1f, 1e-5f);
  o->transform().SetPosition({0, -10000, 0});  // parked far away
  Step(1);
  EXPECT_LT(rb.Velocity().Length(), 1e-3f);
  EXPECT_NEAR(rb.Position().y, -10000.0f, 1e-2f);
}

TEST_F(BodyTest, ExplosionPushesAwayWithinItsRadiusOnly) {
  GameObject* near = Box("Near", {3, 0, 0});
  GameObject* far = Box("Far", {30, 0, 0});
  for (GameObject* o : {near, far}) o->GetComponent<RigidBody>()->SetUseGravity(false);
  Step(1);
  for (GameObject* o : {near, far}) o->GetComponent<RigidBody>()->AddExplosionForce(100, {0, 0, 0}, 10, 0, ForceMode::Impulse);
  Step(1);
  EXPECT_GT(near->GetComponent<RigidBody>()->Velocity().x, 10.0f);  // 100 * 0.7 / 1 kg = 70
  EXPECT_EQ(far->GetComponent<RigidBody>()->Velocity().Length(), 0.0f);
}

TEST_F(BodyTest, FrozenLocalRollStaysZeroWhateverTheHeading) {
  GameObject* o = Box("Bike", {0, 20, 0}, {0.3f, 1, 2});
  o->transform().SetRotation(Quat::Euler(0, 90, 0));  // heading +X
  auto& rb = *o->GetComponent<RigidBody>();
  rb.SetUseGravity(false);
  rb.SetConstraints(kFreezeRotationZ);
  Step(1);
  rb.SetAngularVelocity({0, 30, 0});  // yaw stays free...
  rb.AddTorque(o->transform().Forward() * 0.5f, ForceMode::Impulse);  // ...roll does not
  StepSeconds(1.0);
  const Vec3 e = o->transform().EulerAngles();
  const float roll = std::fmod(e.z + 180.0f, 360.0f) - 180.0f;
  EXPECT_NEAR(roll, 0.0f, 0.5f);
  EXPECT_GT(std::fabs(rb.AngularVelocity().y), 10.0f);
}

TEST_F(BodyTest, CentreOfMassMovesAtRunTime) {
  GameObject* o = Box("B", {0, 5, 0}, {1, 1, 1}, 10.0f);
  auto& rb = *o->GetComponent<RigidBody>();
  rb.SetUseGravity(false);
  Step(1);
  EXPECT_NEAR(rb.CenterOfMass().Length(), 0.0f, 1e-5f);
  rb.SetCenterOfMass({0, -0.6f, 0});
  EXPECT_NEAR(rb.WorldCenterOfMass().y, 4.4f, 1e-4f);
  Step(3);
  EXPECT_NEAR(o->transform().Position().y, 5.0f, 1e-4f);  // the object did not jump
}

TEST_F(BodyTest, KinematicMovedTowardsTargetsKeepsReportingContacts) {
  Ground();
  GameObject* pushed = Box("Pushed", {0, 0.5f, 0}, {1, 1, 1}, 50.0f);
  GameObject* car = Box("Kinematic", {-3, 0.6f, 0}, {2, 1, 2}, 1000.0f);
  auto& k = *car->GetComponent<RigidBody>();
  k.SetKinematic(true);
  k.SetUseGravity(false);
  auto* recK = car->AddComponent<Recorder>();
  auto* recP = pushed->AddComponent<Recorder>();
  StepSeconds(0.5);
  // Chase a target the way traffic does: a fraction of the gap per step.
  Vec3 target{6, 0.6f, 0};
  for (int i = 0; i < 150; ++i) {
    const Vec3 p = k.Position();
    k.MovePosition(p + (target - p) * Clamp01(0.02f * 2.0f));
    Step(1);
  }
  EXPECT_GE(recK->collisionEnters, 1);
  EXPECT_GE(recP->collisionEnters, 1);
  EXPECT_GT(pushed->transform().Position().x, 2.0f);  // it was pushed along
  const Collision* hit = nullptr;
  for (const Collision& c : recP->enters)
    if (c.rigidBody == &k) hit = &c;
  ASSERT_NE(hit, nullptr);
  EXPECT_GT(hit->relativeVelocity.Length(), 0.1f);  // the kinematic's speed counts
  EXPECT_LE(recK->collisionExits, recK->collisionEnters);
}

TEST_F(BodyTest, CollisionDetectionOffTouchesNothingUntilBackOn) {
  GameObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10}, 1000);
  auto& f = *floor->GetComponent<RigidBody>();
  f.SetKinematic(true);
  f.SetDetectCollisions(false);
  GameObject* ball = Box("Ball", {0, 3, 0});
  auto* rec = ball->AddComponent<Recorder>();
  RaycastHit hit;
  EXPECT_FALSE(physics->Raycast({4, 10, 0}, Vec3::Down(), hit, 20));  // out of the world
  StepSeconds(1.0);
  EXPECT_LT(ball->transform().Position().y, 0.0f);  // fell through
  EXPECT_EQ(rec->collisionEnters, 0);
  ball->transform().SetPosition({0, 3, 0});
  ball->GetComponent<RigidBody>()->SetVelocity({});
  f.SetDetectCollisions(true);
  StepSeconds(1.5);
  EXPECT_NEAR(ball->transform().Position().y, 1.0f, 0.05f);  // rests on it
  EXPECT_EQ(rec->collisionEnters, 1);
}

TEST_F(BodyTest, InterpolatedBodyIsDrawnBetweenSteps) {
  GameObject* o = Box("I", {0, 10, 0});
  auto& rb = *o->GetComponent<RigidBody>();
  rb.SetUseGravity(false);
  rb.SetInterpolate(true);
  SetFrameTime(0.005);  // four frames per fixed step
  Step(4);
  rb.SetVelocity({1, 0, 0});
  std::vector<float> xs;
  for (int i = 0; i < 12; ++i) {
    Step(1);
    xs.push_back(o->transform().Position().x);
  }
  int changes = 0;
  for (size_t i = 1; i < xs.size(); ++i) {
    EXPECT_GE(xs[i], xs[i - 1] - 1e-6f);
    if (xs[i] > xs[i - 1] + 1e-6f) ++changes;
  }
  EXPECT_GE(changes, 7);  // it moves on (nearly) every frame, not once per step
}

// Code that moves an interpolated body (the bike leaning into a turn, a car
// put back on its lane) moves it once; the body is then drawn from the new
// pose on, and the move is not applied again at every later step.
TEST_F(BodyTest, MovingAnInterpolatedBodyMovesItOnce) {
  struct Case {
    bool kinematic;
    bool interpolate;
  } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  for (const Case& c : cases) {
    GameObject* o = Box("I", {0, 10, 0});
    auto& rb = *o->GetComponent<RigidBody>();
    rb.SetUseGravity(false);
    rb.SetKinematic(c.kinematic);
    rb.SetInterpolate(c.interpolate);
    SetFrameTime(0.01);  // two frames per fixed step
    Step(4);
    o->transform().SetPosition({1, 10, 0});
    o->transform().SetRotation(Quat::Euler(0, 0, 10));
    Step(20);
    const std::string label =
        std::string(c.kinematic ? "kinematic" : "dynamic") + (c.interpolate ? " interpolated" : "");
    EXPECT_NEAR(rb.Position().x, 1.0f, 1e-4f) << label;
    EXPECT_NEAR(o->transform().Position().x, 1.0f, 1e-4f) << label;
    EXPECT_NEAR(Vec3::Angle(o->transform().Up(), Vec3::Up()), 10.0f, 0.01f) << label;
    EXPECT_LT(rb.Velocity().Length(), 1e-4f) << label;
    // and it is drawn where it goes after that
    rb.SetVelocity({2, 0, 0});
    if (c.kinematic) rb.MovePosition({1.2f, 10, 0});
    Step(10);
    EXPECT_GT(o->transform().Position().x, 1.1f) << label;
    world().DestroyImmediate(o);
  }
}

// Game code that writes an interpolated body's transform every frame (the
// bike its lean, a traffic car its road alignment) must not freeze where the
// body is drawn: each write is taken as the body's new pose and the drawing
// goes on from there. A position written once is a teleport, and the body is
// drawn on from its new place.
class EveryFrameWriter : public Component {
 public:
  RigidBody* body = nullptr;
  Vec3 kinematicVelocity;  // moved along this each fixed step when kinematic
  bool teleport = false;   // once, after a second
  float yaw = 0;
  int frames = 0;
  void FixedUpdate() override {
    if (body->IsKinematic()) body->MovePosition(body->Position() + kinematicVelocity * world().time().fixedDeltaTime);
  }
  void Update() override {
    yaw += 0.5f;
    transform().SetRotation(Quat::AngleAxis(yaw, Vec3::Up()));
    if (teleport && ++frames == 100) transform().SetPosition(transform().Position() + Vec3{50, 0, 0});
  }
};

TEST_F(BodyTest, InterpolatedBodyWrittenEveryFrameIsDrawnWhereItIs) {
  struct Case {
    const char* name;
    bool kinematic;
    bool teleport;
    double frame;  // s
  } cases[] = {{"dynamic", false, false, 0.01},
               {"dynamic, a frame per step", false, false, 0.02},
               {"dynamic, teleported", false, true, 0.01},
               {"kinematic", true, false, 0.01},
               {"kinematic, teleported", true, true, 0.007}};
  for (const Case& c : cases) {
    GameObject* o = Box("I", {0, 10, 0});
    auto& rb = *o->GetComponent<RigidBody>();
    rb.SetUseGravity(false);
    rb.SetKinematic(c.kinematic);
    rb.SetInterpolate(true);
    SetFrameTime(c.frame);
    Step(2);
    auto* writer = o->AddComponent<EveryFrameWriter>();
    writer->body = &rb;
    writer->kinematicVelocity = {0, 0, 10};
    writer->teleport = c.teleport;
    if (!c.kinematic) rb.SetVelocity({0, 0, 10});
    StepSeconds(2.0);
    const float expectedX = c.teleport ? 50.0f : 0.0f;
    EXPECT_NEAR(rb.Position().z, 20.0f, 0.5f) << c.name;
    EXPECT_NEAR(rb.Position().x, expectedX, 1e-3f) << c.name;
    // drawn within a step of where it is
    EXPECT_NEAR(o->transform().Position().z, rb.Position().z, 10 * 0.02f + 1e-3f) << c.name;
    EXPECT_NEAR(o->transform().Position().x, expectedX, 1e-3f) << c.name;
    EXPECT_NEAR(o->transform().Position().y, 10.0f, 1e-3f) << c.name;
    // and turned as the code said, the simulated body too
    EXPECT_LT(Quat::Angle(o->transform().Rotation(), Quat::AngleAxis(writer->yaw, Vec3::Up())), 0.01f) << c.name;
    EXPECT_LT(Quat::Angle(rb.Rotation(), Quat::AngleAxis(writer->yaw, Vec3::Up())), 3.0f) << c.name;
    world().DestroyImmediate(o);
  }
}

// The bike moves its centre of mass at run time (riding, crashed, in the
// air). The body must turn the same way whether the centre was set before
// the body was built or moved afterwards: the inertia follows the shapes.
TEST_F(BodyTest, CentreOfMassMovedAtRunTimeKeepsTheInertiaOfTheShapes) {
  auto make = [&](const std::string& name, float x) {
    GameObject* o = world().CreateObject(name);
    o->transform().SetPosition({x, 10, 0});
    o->transform().SetRotation(Quat::Euler(0, 0, 0));
    o->AddComponent<BoxCollider>(Vec3{0.4f, 0.8f, 2.0f});
    GameObject* light = world().CreateObject(name + "Light", &o->transform());
    light->transform().SetLocalPosition({0, 0.6f, 0.8f});
    light->transform().SetLocalRotation(Quat::Euler(0, 45, 0));
    light->AddComponent<BoxCollider>(Vec3{0.1f, 0.1f, 0.3f});
    auto* rb = o->AddComponent<RigidBody>();
    rb->SetMass(300);
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0);
    return rb;
  };
  RigidBody* built = make("Built", 0);
  built->SetCenterOfMass({0, -0.6f, 0});
  RigidBody* moved = make("Moved", 10);
  Step(1);
  moved->SetCenterOfMass({0, -0.6f, 0});
  for (const Vec3& torque : {Vec3{100, 0, 0}, Vec3{0, 100, 0}, Vec3{0, 0, 100}}) {
    for (RigidBody* rb : {built, moved}) {
      rb->SetAngularVelocity({0, 0, 0});
      rb->SetRotation(Quat::Identity());
      rb->AddTorque(torque, ForceMode::Impulse);
    }
    Step(1);
    const Vec3 a = built->AngularVelocity(), b = moved->AngularVelocity();
    EXPECT_LT((a - b).Length(), 0.01f * a.Length()) << torque.x << torque.y << torque.z;
  }
}

TEST_F(BodyTest, ChangedGravityActsOnBodiesAlreadyInTheWorld) {
  GameObject* o = Box("Falling", {0, 100, 0});
  auto& rb = *o->GetComponent<RigidBody>();
  GameObject* f = Box("Floating", {5, 100, 0});
  f->GetComponent<RigidBody>()->SetUseGravity(false);
  StepSeconds(0.5);
  physics->SetGravity({0, -20, 0});
  const float v0 = rb.Velocity().y;
  StepSeconds(0.5);
  EXPECT_NEAR(rb.Velocity().y - v0, -10.0f, 0.05f);
  EXPECT_NEAR(f->GetComponent<RigidBody>()->Velocity().y, 0.0f, 1e-5f);
  physics->SetGravity({0, 0, 0});
  const float v1 = rb.Velocity().y;
  StepSeconds(0.5);
  EXPECT_NEAR(rb.Velocity().y, v1, 1e-4f);
}

TEST_F(BodyTest, RagdollHoldsStillWhileKinematicAndFallsWhenSimulated) {
  Ground();
  GameObject* rider = world().CreateObject("Rider");
  rider->transform().SetPosition({0, 2, 0});
  GameObject* pelvis = world().CreateObject("Pelvis", &rider->transform());
  pelvis->AddComponent<CapsuleCollider>(0.15f, 0.5f, 0);
  auto* pb = pelvis->AddComponent<RigidBody>();
  GameObject* thigh = world().CreateObject("Thigh", &pelvis->transform());
  thigh->transform().SetLocalPosition({0, -0.4f, 0});
  thigh->AddComponent<CapsuleCollider>(0.1f, 0.5f, 1);
  auto* tb = thigh->AddComponent<RigidBody>();
  auto* hip = thigh->AddComponent<ConeTwistJoint>();
  hip->SetAnchor({0, 0.25f, 0});
  hip->SetAxis({0, 1, 0});
  hip->SetConnectedBody(pb);
  for (RigidBody* rb : {pb, tb}) {
    rb->SetMass(10);
    rb->SetKinematic(true);
    rb->SetMaxDepenetrationVelocity(1);
  }
  StepSeconds(1.0);
  EXPECT_TRUE(hip->IsLinked());
  EXPECT_NEAR(pelvis->transform().Position().y, 2.0f, 1e-5f);
  EXPECT_NEAR(thigh->transform().Position().y, 1.6f, 1e-5f);
  // The kinematic ragdoll follows its animated parent.
  rider->transform().SetPosition({1, 2, 0});
  StepSeconds(0.2);
  EXPECT_NEAR(pelvis->GetComponent<RigidBody>()->Position().x, 1.0f, 1e-4f);
  for (RigidBody* rb : {pb, tb}) rb->SetKinematic(false);
  StepSeconds(1.5);
  EXPECT_LT(pelvis->transform().Position().y, 1.0f);  // fell from 2 m
  const float link = Vec3::Distance(thigh->transform().TransformPoint({0, 0.25f, 0}), pelvis->transform().Position());
  EXPECT_NEAR(link, 0.15f, 0.05f);  // the hip held (anchor 0.15 m below the pelvis)
}

TEST_F(BodyTest, HingeKeepsTheAnchorTogether) {
  GameObject* root = world().CreateObject("Root");
  GameObject* upper = world().CreateObject("Upper", &root->transform());
  upper->transform().SetPosition({0, 5, 0});
  upper->AddComponent<BoxCollider>(Vec3{0.2f, 1, 0.2f});
  auto* ub = upper->AddComponent<RigidBody>();
  ub->SetKinematic(true);
  GameObject* lower = world().CreateObject("Lower", &upper->transform());
  lower->transform().SetLocalPosition({0, -1, 0});
  lower->AddComponent<BoxCollider>(Vec3{0.2f, 1, 0.2f});
  lower->AddComponent<RigidBody>();
  auto* knee = lower->AddComponent<HingeJoint>();
  knee->SetAnchor({0, 0.5f, 0});
  knee->SetAxis({1, 0, 0});
  knee->SetLimits(-90, 90);
  knee->SetConnectedBody(ub);
  lower->GetComponent<RigidBody>()->AddForce({0, 0, 50}, ForceMode::Impulse);
  StepSeconds(1.0);
  EXPECT_TRUE(knee->IsLinked());
  EXPECT_LT(Vec3::Distance(lower->transform().TransformPoint({0, 0.5f, 0}), {0, 4.5f, 0}), 0.05f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

using RagdollTest = PhysicsFixture;

// While riding, the rider's ragdoll bodies are kinematic children of the
// bike's simulated body: they must ride along with it, step by step.
TEST_F(RagdollTest, KinematicRagdollRidesAlongWithTheSimulatedBike) {
  for (bool interpolate : {false, true}) {
    GameObject* bike = Box("Bike", {0, 10, 0}, {0.5f, 0.8f, 2.0f}, 300);
    auto& bb = *bike->GetComponent<RigidBody>();
    bb.SetUseGravity(false);
    bb.SetInterpolate(interpolate);
    GameObject* rider = world().CreateObject("Rider", &bike->transform());
    rider->transform().SetLocalPosition({0, 0.8f, 0});
    GameObject* pelvis = world().CreateObject("Pelvis", &rider->transform());
    pelvis->AddComponent<BoxCollider>(Vec3{0.3f, 0.3f, 0.3f})->SetEnabled(false);
    auto* pb = pelvis->AddComponent<RigidBody>();
    pb->SetKinematic(true);
    pb->SetInterpolate(interpolate);
    Step(2);
    bb.SetVelocity({0, 0, 15});
    bb.SetAngularVelocity({0, 30, 0});
    for (int i = 0; i < 50; ++i) {
      Step(1);
      const Vec3 local = bike->transform().InverseTransformPoint(pelvis->transform().Position());
      ASSERT_LT((local - Vec3{0, 0.8f, 0}).Length(), 1e-3f) << i << " interpolate " << interpolate;
    }
    // and the body itself is where it is drawn (its contacts happen there)
    EXPECT_LT((pb->Position() - pelvis->transform().Position()).Length(), 0.35f);
    world().DestroyImmediate(bike);
  }
}

// The rider's ragdoll sits on the bike with its colliders off; at a crash the
// bodies are simulated and the colliders switched on while they overlap the
// bike. With the depenetration speed capped at 1 m/s the rider slides off
// instead of being shot away, and the bike is not thrown either.
TEST_F(RagdollTest, SwitchingOnInsideTheBikeDoesNotExplode) {
  Ground();
  GameObject* bike = Box("Bike", {0, 0.6f, 0}, {0.5f, 0.8f, 2.0f}, 300);
  GameObject* rider = world().CreateObject("Rider", &bike->transform());
  rider->transform().SetLocalPosition({0, 0.3f, 0});
  std::vector<RigidBody*> parts;
  std::vector<Collider*> shapes;
  for (int i = 0; i < 3; ++i) {
    GameObject* part = world().CreateObject("Part" + std::to_string(i), &rider->transform());
    part->transform().SetLocalPosition({0, 0.25f * i, 0.1f * i});
    shapes.push_back(part->AddComponent<BoxCollider>(Vec3{0.35f, 0.4f, 0.35f}));
    shapes.back()->SetEnabled(false);
    auto* rb = part->AddComponent<RigidBody>();
    rb->SetMass(20);
    rb->SetKinematic(true);
    rb->SetMaxDepenetrationVelocity(1);
    parts.push_back(rb);
  }
  StepSeconds(1.0);
  const Vec3 bikeAtRest = bike->transform().Position();
  for (Collider* c : shapes) c->SetEnabled(true);
  for (RigidBody* rb : parts) rb->SetKinematic(false);
  float fastest = 0, bikeFastest = 0;
  for (int i = 0; i < 100; ++i) {
    Step(1);
    for (RigidBody* rb : parts) fastest = std::max(fastest, rb->Velocity().Length());
    bikeFastest = std::max(bikeFastest, bike->GetComponent<RigidBody>()->Velocity().Length());
  }
  EXPECT_LT(fastest, 6.0f);  // falling a metre or so, not flung
  EXPECT_LT(bikeFastest, 2.0f);
  EXPECT_LT((bike->transform().Position() - bikeAtRest).Length(), 0.5f);
  // and back on the bike: kinematic again, colliders off, it holds its pose
  for (Collider* c : shapes) c->SetEnabled(false);
  for (RigidBody* rb : parts) rb->SetKinematic(true);
  const Vec3 held = parts[0]->transform().LocalPosition();
  StepSeconds(0.5);
  EXPECT_LT((parts[0]->transform().LocalPosition() - held).Length(), 1e-4f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

using JointSetUpTest = PhysicsFixture;

// A figure built in one place and moved before its first step (a rider
// built at the origin and seated on a bike): its joints hold where it is.
TEST_F(JointSetUpTest, AFigureMovedBeforeItsFirstStepKeepsItsJointsTogether) {
  Ground();
  GameObject* rider = world().CreateObject("Rider");
  GameObject* pelvis = world().CreateObject("Pelvis", &rider->transform());
  pelvis->transform().SetLocalPosition({0, 1, 0});
  pelvis->AddComponent<BoxCollider>(Vec3{0.3f, 0.2f, 0.2f});
  auto* pb = pelvis->AddComponent<RigidBody>();
  GameObject* thigh = world().CreateObject("Thigh", &pelvis->transform());
  thigh->transform().SetLocalPosition({0, -0.1f, 0});
  thigh->AddComponent<CapsuleCollider>(0.07f, 0.45f, 1)->SetCenter({0, -0.22f, 0});
  thigh->AddComponent<RigidBody>();
  auto* hip = thigh->AddComponent<ConeTwistJoint>();
  hip->SetAxis({0, -1, 0});
  hip->SetConnectedBody(pb);
  rider->transform().SetPosition({3, 2, 5});
  float worst = 0;
  for (int i = 0; i < 150; ++i) {
    Step(1);
    worst = std::max(worst, Vec3::Distance(thigh->transform().Position(), pelvis->transform().TransformPoint({0, -0.1f, 0})));
  }
  EXPECT_LT(worst, 0.02f);
}

// A body of two shapes loses one, then the body itself goes: the other
// shape (on a child object) must not keep pointing at the body (a ragdoll's
// arm torn down with the world, its own shape switched off first).
TEST_F(JointSetUpTest, ABodyRemovedAfterOneOfItsShapesLetsGoOfTheOthers) {
  GameObject* arm = world().CreateObject("Arm");
  auto* own = arm->AddComponent<CapsuleCollider>(0.05f, 0.3f, 1);
  auto* body = arm->AddComponent<RigidBody>();
  GameObject* forearm = world().CreateObject("Forearm", &arm->transform());
  forearm->transform().SetLocalPosition({0, -0.3f, 0});
  auto* child = forearm->AddComponent<CapsuleCollider>(0.05f, 0.3f, 1);
  Step(2);
  own->SetEnabled(false);
  body->SetEnabled(false);
  child->SetEnabled(false);  // touched freed memory before
  Step(1);
  EXPECT_EQ(child->AttachedRigidBody(), nullptr);
}

}  // namespace
}  // namespace physics_test
