// Trigger and collision events, the layer matrix and scene queries.
#include <algorithm>
#include <cmath>

#include "PhysicsTestScene.h"
#include "engine/physics/MeshCollider.h"

namespace physics_test {
namespace {

using EventsTest = PhysicsFixture;

GameObject* TriggerBox(World& w, const std::string& name, const Vec3& pos, const Vec3& size, int layer) {
  GameObject* t = w.CreateObject(name);
  t->SetLayer(layer);
  t->transform().SetPosition(pos);
  t->AddComponent<BoxCollider>(size)->SetTrigger(true);
  return t;
}

TEST_F(EventsTest, TriggerCountsStayBalancedAndIgnoredLayersNeverReport) {
  physics->IgnoreLayerCollision(8, 9);
  GameObject* trigger = TriggerBox(world(), "Water", {0, 0, 0}, {4, 2, 4}, 8);
  auto* onTrigger = trigger->AddComponent<Recorder>();
  // Three bodies fly through: two on a layer that touches, one that does not.
  GameObject* a = Box("A", {-6, 0, 0}, {0.5f, 0.5f, 0.5f}, 1, 10);
  GameObject* b = Box("B", {-8, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 1, 10);
  GameObject* c = Box("C", {-6, 0, -1}, {0.5f, 0.5f, 0.5f}, 1, 9);
  std::vector<Recorder*> recs;
  for (GameObject* o : {a, b, c}) {
    auto& rb = *o->GetComponent<RigidBody>();
    rb.SetUseGravity(false);
    rb.SetVelocity({6, 0, 0});
    recs.push_back(o->AddComponent<Recorder>());
  }
  int maxInside = 0;
  for (int i = 0; i < 150; ++i) {
    Step(1);
    const int inside = onTrigger->triggerEnters - onTrigger->triggerExits;
    EXPECT_GE(inside, 0);
    maxInside = std::max(maxInside, inside);
  }
  EXPECT_EQ(onTrigger->triggerEnters, 2);
  EXPECT_EQ(onTrigger->triggerExits, 2);
  EXPECT_EQ(maxInside, 2);
  EXPECT_EQ(recs[0]->triggerEnters, 1);  // both sides hear it
  EXPECT_EQ(recs[0]->triggerExits, 1);
  EXPECT_EQ(recs[2]->triggerEnters, 0);  // excluded pair
  for (const std::string& n : onTrigger->triggerOthers) EXPECT_NE(n, "C");
}

TEST_F(EventsTest, TriggerRidingOnABodyMeetsStaticGeometry) {
  // A crash volume around a vehicle body, driven through a static wall.
  GameObject* wall = world().CreateObject("Wall");
  wall->transform().SetPosition({0, 1, 10});
  wall->AddComponent<BoxCollider>(Vec3{10, 2, 1});
  GameObject* bike = Box("Bike", {0, 1, 0}, {0.4f, 0.8f, 1.8f}, 200);
  auto& rb = *bike->GetComponent<RigidBody>();
  rb.SetKinematic(true);
  GameObject* crash = world().CreateObject("CrashVolume", &bike->transform());
  crash->AddComponent<BoxCollider>(Vec3{0.6f, 1.0f, 2.2f})->SetTrigger(true);
  auto* onVolume = crash->AddComponent<Recorder>();
  auto* onBike = bike->AddComponent<Recorder>();
  auto* onWall = wall->AddComponent<Recorder>();
  for (int i = 0; i < 100; ++i) {  // 10 m/s through the wall and out
    rb.MovePosition(rb.Position() + Vec3{0, 0, 0.2f});
    Step(1);
  }
  EXPECT_EQ(onVolume->triggerEnters, 1);
  EXPECT_EQ(onVolume->triggerExits, 1);
  EXPECT_EQ(onBike->triggerEnters, 1);  // the body's object hears its trigger too
  EXPECT_EQ(onWall->triggerEnters, 1);
  ASSERT_EQ(onVolume->triggerOthers.size(), 1u);
  EXPECT_EQ(onVolume->triggerOthers[0], "Wall");
  EXPECT_EQ(onBike->collisionEnters, 0);  // kinematic against static: no contact
}

TEST_F(EventsTest, StaticTriggerMovedByCodeStillDetects) {
  GameObject* pickup = TriggerBox(world(), "Pickup", {0, 5, 0}, {1, 1, 1}, 0);
  auto* rec = pickup->AddComponent<Recorder>();
  GameObject* box = Box("Box", {0, 0.5f, 0});
  box->GetComponent<RigidBody>()->SetKinematic(true);
  Step(3);
  EXPECT_EQ(rec->triggerEnters, 0);
  pickup->transform().SetPosition({0, 0.6f, 0});  // bobbing down onto it
  Step(2);
  EXPECT_EQ(rec->triggerEnters, 1);
}

TEST_F(EventsTest, DisablingAColliderInsideATriggerSendsTheExit) {
  GameObject* trigger = TriggerBox(world(), "Zone", {0, 0, 0}, {4, 4, 4}, 0);
  auto* rec = trigger->AddComponent<Recorder>();
  GameObject* box = Box("Box", {0, 0, 0});
  box->GetComponent<RigidBody>()->SetUseGravity(false);
  Step(3);
  EXPECT_EQ(rec->triggerEnters, 1);
  box->SetActive(false);
  EXPECT_EQ(rec->triggerExits, 1);
  box->SetActive(true);
  Step(3);
  EXPECT_EQ(rec->triggerEnters, 2);
  world().DestroyImmediate(box);
  EXPECT_EQ(rec->triggerExits, 2);
}

// A trigger that goes away (switched off, its object deactivated or
// destroyed) ends its pairs on both sides: the counters kept by its own
// components and by its body's object (a bike's world-contact count) stay
// balanced across a vehicle switch or a clean-up, as do its partner's.
TEST_F(EventsTest, BothSidesHearTheExitWhenEitherSideGoes) {
  enum class Action { DisableCollider, DeactivateObject, DestroyCollider, DestroyObject };
  struct Case {
    const char* name;
    const char* target;  // "Contact" (the bike's trigger), "Bike" or "Wall"
    Action action;
  } cases[] = {
      {"trigger switched off", "Contact", Action::DisableCollider},
      {"trigger's object deactivated", "Contact", Action::DeactivateObject},
      {"bike deactivated", "Bike", Action::DeactivateObject},
      {"trigger removed", "Contact", Action::DestroyCollider},
      {"trigger's object destroyed", "Contact", Action::DestroyObject},
      {"wall switched off", "Wall", Action::DisableCollider},
      {"wall deactivated", "Wall", Action::DeactivateObject},
      {"wall destroyed", "Wall", Action::DestroyObject},
  };
  for (const Case& c : cases) {
    GameObject* wall = world().CreateObject("Wall");
    wall->transform().SetPosition({0, 1, 0});
    wall->AddComponent<BoxCollider>(Vec3{4, 2, 1});
    GameObject* bike = Box("Bike", {0, 1, 0.5f}, {0.4f, 0.8f, 0.2f}, 200);
    bike->GetComponent<RigidBody>()->SetKinematic(true);
    GameObject* contact = world().CreateObject("Contact", &bike->transform());
    auto* trigger = contact->AddComponent<BoxCollider>(Vec3{0.6f, 1.0f, 2.0f});
    trigger->SetTrigger(true);
    const Ref<Recorder> onWall(wall->AddComponent<Recorder>());
    const Ref<Recorder> onBike(bike->AddComponent<Recorder>());
    const Ref<Recorder> onContact(contact->AddComponent<Recorder>());
    Step(2);
    for (const Ref<Recorder>& r : {onWall, onBike, onContact}) ASSERT_EQ(r->triggerEnters, 1) << c.name;

    GameObject* target = world().Find(c.target);
    Collider* targetCollider = target == bike ? nullptr : target->GetComponent<BoxCollider>();
    switch (c.action) {
      case Action::DisableCollider: targetCollider->SetEnabled(false); break;
      case Action::DeactivateObject: target->SetActive(false); break;
      case Action::DestroyCollider: world().Destroy(targetCollider); Step(1); break;
      case Action::DestroyObject: world().DestroyImmediate(target); break;
    }
    for (const Ref<Recorder>& r : {onWall, onBike, onContact})
      if (r) EXPECT_EQ(r->triggerExits, 1) << c.name;
    if (c.action == Action::DisableCollider || c.action == Action::DeactivateObject) {
      // back on: in again, once, and out again at the end
      if (c.action == Action::DisableCollider) targetCollider->SetEnabled(true);
      else target->SetActive(true);
      Step(2);
      for (const Ref<Recorder>& r : {onWall, onBike, onContact}) {
        EXPECT_EQ(r->triggerEnters, 2) << c.name;
        EXPECT_EQ(r->triggerExits, 1) << c.name;
      }
    }
    for (GameObject* o : {world().Find("Bike"), world().Find("Wall")})
      if (o) world().DestroyImmediate(o);
    Step(1);
  }
}

// Two triggers without bodies meet (a camera's water detector moved by code
// into the water volume): both hear it begin and end. A bodyless trigger and
// static solid geometry still never report each other: the level would
// report itself everywhere.
TEST_F(EventsTest, TriggersWithoutBodiesReportEachOther) {
  GameObject* water = TriggerBox(world(), "Water", {0, -2, 0}, {20, 4, 20}, 4);
  auto* onWater = water->AddComponent<Recorder>();
  GameObject* quay = world().CreateObject("Quay");  // static, solid
  quay->transform().SetPosition({0, 5, 0});
  quay->AddComponent<BoxCollider>(Vec3{20, 2, 20});
  auto* onQuay = quay->AddComponent<Recorder>();
  GameObject* camera = world().CreateObject("Camera");
  camera->transform().SetPosition({0, 2, 0});
  camera->AddComponent<SphereCollider>(0.2f)->SetTrigger(true);
  auto* onCamera = camera->AddComponent<Recorder>();
  Step(3);
  EXPECT_EQ(onCamera->triggerEnters, 0);
  const float heights[] = {1.0f, 0.1f, -0.5f, -1.0f, 1.0f, 2.0f, 5.0f, 2.0f, -1.0f};
  std::vector<int> inside;
  for (float y : heights) {
    camera->transform().SetPosition({0, y, 0});
    Step(2);
    inside.push_back(onCamera->triggerEnters - onCamera->triggerExits);
  }
  EXPECT_EQ(inside, (std::vector<int>{0, 1, 1, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(onWater->triggerEnters, 2);
  EXPECT_EQ(onWater->triggerExits, 1);
  ASSERT_FALSE(onCamera->triggerOthers.empty());
  for (const std::string& n : onCamera->triggerOthers) EXPECT_EQ(n, "Water");  // never the quay
  EXPECT_EQ(onQuay->triggerEnters, 0);
  world().DestroyImmediate(camera);
  EXPECT_EQ(onWater->triggerExits, 2);
  // the same layer rules as every other pair
  physics->IgnoreLayerCollision(4, 0);
  GameObject* diver = TriggerBox(world(), "Diver", {0, -1, 0}, {1, 1, 1}, 0);
  auto* onDiver = diver->AddComponent<Recorder>();
  Step(3);
  EXPECT_EQ(onDiver->triggerEnters, 0);
}

TEST_F(EventsTest, EventsReachTheBodyObjectOfAChildCollider) {
  Ground();
  GameObject* bike = world().CreateObject("Bike");
  bike->transform().SetPosition({0, 3, 0});
  auto* onBody = bike->AddComponent<Recorder>();
  bike->AddComponent<RigidBody>();
  GameObject* frame = world().CreateObject("Frame", &bike->transform());
  frame->AddComponent<BoxCollider>(Vec3{0.5f, 0.5f, 1.5f});
  auto* onCollider = frame->AddComponent<Recorder>();
  StepSeconds(2.0);
  EXPECT_EQ(onBody->collisionEnters, 1);
  EXPECT_EQ(onCollider->collisionEnters, 1);
  ASSERT_EQ(onBody->enters.size(), 1u);
  EXPECT_EQ(onBody->enters[0].gameObject->Name(), "Ground");
  EXPECT_EQ(onBody->enters[0].rigidBody, nullptr);
  ASSERT_GT(onBody->enters[0].ContactCount(), 0);
  EXPECT_GT(onBody->enters[0].GetContact(0).normal.y, 0.9f);  // from the ground towards the bike
}

TEST_F(EventsTest, CollisionReportsTheImpactSpeed) {
  struct Case {
    float va, vb;
  } cases[] = {{6, -4}, {20, 0}, {3, -1}};
  for (const Case& c : cases) {
    GameObject* a = Box("A", {-3, 0, 0});
    GameObject* b = Box("B", {3, 0, 0}, {1, 1, 1}, 3.0f);
    a->GetComponent<RigidBody>()->SetVelocity({c.va, 0, 0});
    b->GetComponent<RigidBody>()->SetVelocity({c.vb, 0, 0});
    for (GameObject* o : {a, b}) o->GetComponent<RigidBody>()->SetUseGravity(false);
    auto* ra = a->AddComponent<Recorder>();
    auto* rb = b->AddComponent<Recorder>();
    StepSeconds(2.0);
    ASSERT_EQ(ra->collisionEnters, 1);
    ASSERT_EQ(rb->collisionEnters, 1);
    const float expected = c.va - c.vb;
    EXPECT_NEAR(ra->enters[0].relativeVelocity.Length(), expected, 0.05f * expected);
    EXPECT_NEAR(ra->enters[0].relativeVelocity.x, expected, 0.05f * expected);
    EXPECT_NEAR(rb->enters[0].relativeVelocity.x, -expected, 0.05f * expected);
    world().DestroyImmediate(a);
    world().DestroyImmediate(b);
  }
}

TEST_F(EventsTest, FallingBodyReportsItsLandingSpeed) {
  Ground();
  GameObject* ball = world().CreateObject("Ball");
  ball->transform().SetPosition({0, 5.5f, 0});
  ball->AddComponent<SphereCollider>(0.5f);
  ball->AddComponent<RigidBody>();
  auto* rec = ball->AddComponent<Recorder>();
  StepSeconds(2.0);
  ASSERT_GE(rec->collisionEnters, 1);
  const float expected = std::sqrt(2 * 9.81f * 5.0f);
  EXPECT_NEAR(rec->enters[0].relativeVelocity.Length(), expected, 0.05f * expected);
}

using QueryTest = PhysicsFixture;

TEST_F(QueryTest, RaycastAndSphereCastHonourLayerMasksAndTriggers) {
  Ground();
  GameObject* car = Box("Car", {0, 1, 0}, {2, 1, 4}, 1000, 8);
  car->GetComponent<RigidBody>()->SetKinematic(true);
  TriggerBox(world(), "Pickup", {0, 4, 0}, {1, 1, 1}, 0);
  Step(1);
  const Vec3 top{0, 10, 0};
  struct Case {
    const char* what;
    LayerMask mask;
    QueryTriggers triggers;
    const char* expect;
  } cases[] = {
      {"everything", kAllLayers, QueryTriggers::Collide, "Pickup"},
      {"no triggers", kAllLayers, QueryTriggers::Ignore, "Car"},
      {"ground only", Layers::Bit(0), QueryTriggers::Ignore, "Ground"},
      {"cars only", Layers::Bit(8), QueryTriggers::Collide, "Car"},
      {"nothing", Layers::Bit(20), QueryTriggers::Collide, nullptr},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool got = physics->Raycast(top, Vec3::Down(), hit, 30, c.mask, c.triggers);
    RaycastHit shit;
    const bool sgot = physics->SphereCast(top, 0.3f, Vec3::Down(), shit, 30, c.mask, c.triggers);
    if (!c.expect) {
      EXPECT_FALSE(got) << c.what;
      EXPECT_FALSE(sgot) << c.what;
      continue;
    }
    ASSERT_TRUE(got) << c.what;
    ASSERT_TRUE(sgot) << c.what;
    EXPECT_EQ(hit.collider->gameObject().Name(), c.expect) << c.what;
    EXPECT_EQ(shit.collider->gameObject().Name(), c.expect) << c.what;
  }
  RaycastHit hit;
  ASSERT_TRUE(physics->Raycast(top, Vec3::Down(), hit, 30, Layers::Bit(8)));
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  EXPECT_EQ(hit.rigidBody, car->GetComponent<RigidBody>());
  EXPECT_FALSE(physics->Raycast(top, Vec3::Down(), hit, 5.0f, Layers::Bit(8)));  // too short
  const auto all = physics->RaycastAll(top, Vec3::Down(), 30);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider->gameObject().Name(), "Pickup");
  EXPECT_EQ(all[2].collider->gameObject().Name(), "Ground");
}

TEST_F(QueryTest, SphereCastFromInsideAColliderDoesNotSeeIt) {
  GameObject* self = Box("Self", {0, 1, 0}, {2, 1, 4}, 1000, 8);
  self->GetComponent<RigidBody>()->SetKinematic(true);
  GameObject* wall = Box("Wall", {0, 1, 10}, {4, 2, 1}, 1, 8);
  wall->GetComponent<RigidBody>()->SetKinematic(true);
  RaycastHit hit;
  ASSERT_TRUE(physics->SphereCast({0, 1, 0}, 1.0f, Vec3::Forward(), hit, 15, Layers::Bit(8)));
  EXPECT_EQ(hit.collider->gameObject().Name(), "Wall");
  EXPECT_NEAR(hit.distance, 8.5f, 0.05f);
}

TEST_F(QueryTest, MeshGroundAndOverlaps) {
  GameObject* road = world().CreateObject("Road");
  road->SetLayer(3);
  road->AddComponent<MeshCollider>(std::vector<Vec3>{{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}},
                                   // the last two bad (a negative index, one past the end), dropped
                                   std::vector<int>{0, 2, 1, 0, 3, 2, -1, 1, 2, 7, 7});
  Box("Crate", {5, 0.5f, 5});
  Step(1);
  RaycastHit hit;
  ASSERT_TRUE(physics->Raycast({1, 10, 1}, Vec3::Down(), hit, 30, Layers::Bit(3)));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  EXPECT_GE(hit.triangleIndex, 0);
  const auto near = physics->OverlapSphere({5, 0.5f, 5}, 1.0f, ~Layers::Bit(3));
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->gameObject().Name(), "Crate");
  EXPECT_TRUE(physics->OverlapBox({-20, 5, -20}, {1, 1, 1}, Quat::Identity()).empty());
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

using HitTest = PhysicsFixture;

// A body rattled against a wall at high speed, many times over: every enter
// has its exit and the counts never run ahead (the crash trigger and the
// pursuit car count contacts in progress).
TEST_F(HitTest, FastRepeatedHitsKeepEnterAndExitBalanced) {
  GameObject* wall = world().CreateObject("Wall");
  wall->transform().SetPosition({0, 1, 0});
  wall->AddComponent<BoxCollider>(Vec3{0.2f, 2, 4});
  auto* wallRec = wall->AddComponent<Recorder>();
  GameObject* ball = Box("Ball", {-1.0f, 1, 0}, {0.5f, 0.5f, 0.5f}, 50);
  auto& rb = *ball->GetComponent<RigidBody>();
  rb.SetUseGravity(false);
  auto* rec = ball->AddComponent<Recorder>();
  int inContact = 0, maxInContact = 0;
  for (int i = 0; i < 300; ++i) {
    // back and forth at 30 m/s, turning round every few steps
    const float dir = (i / 3) % 2 == 0 ? 1.0f : -1.0f;
    rb.SetVelocity({30 * dir, 0, 0});
    if (ball->transform().Position().x < -1.5f) ball->transform().SetPosition({-1.0f, 1, 0});
    Step(1);
    inContact = rec->collisionEnters - rec->collisionExits;
    maxInContact = std::max(maxInContact, inContact);
    ASSERT_GE(inContact, 0) << i;
    ASSERT_LE(inContact, 1) << i;
  }
  EXPECT_GT(rec->collisionEnters, 10);
  rb.SetVelocity({-30, 0, 0});
  StepSeconds(0.2);
  EXPECT_EQ(rec->collisionEnters, rec->collisionExits);
  EXPECT_EQ(wallRec->collisionEnters, wallRec->collisionExits);
  EXPECT_EQ(wallRec->collisionEnters, rec->collisionEnters);
}

// A prop frozen in place (no gravity, all axes frozen, asleep), hit by the
// player, is let go: constraints off, gravity on, woken. It must fall and
// tumble from the knock.
TEST_F(HitTest, UnfrozenPropFallsAndTumbles) {
  Ground();
  GameObject* prop = Box("Prop", {0, 1.5f, 0}, {0.5f, 1.0f, 0.5f}, 20);
  auto& rb = *prop->GetComponent<RigidBody>();
  rb.SetUseGravity(false);
  rb.SetConstraints(kFreezeAll);
  rb.SetSolverIterations(1);
  rb.SetSolverVelocityIterations(1);
  rb.Sleep();
  StepSeconds(0.5);
  ASSERT_NEAR(prop->transform().Position().y, 1.5f, 1e-4f);
  struct Unfreeze : Component {
    RigidBody* body = nullptr;
    bool done = false;
    void OnCollisionEnter(const Collision&) override {
      if (done) return;
      done = true;
      body->SetConstraints(kConstraintsNone);
      body->SetInterpolate(true);
      body->SetUseGravity(true);
      body->WakeUp();
    }
  };
  auto* u = prop->AddComponent<Unfreeze>();
  u->body = &rb;
  GameObject* bike = Box("Bike", {-3, 1.8f, 0}, {0.5f, 0.5f, 1.0f}, 300);
  auto& bb = *bike->GetComponent<RigidBody>();
  bb.SetUseGravity(false);
  bb.SetVelocity({12, 0, 0});
  StepSeconds(0.5);
  ASSERT_TRUE(u->done);
  bb.SetKinematic(true);
  StepSeconds(1.5);
  EXPECT_GT(prop->transform().Position().x, 0.5f);   // knocked away
  EXPECT_LT(prop->transform().Position().y, 0.6f);   // fell over onto the ground
  EXPECT_GT(Vec3::Angle(prop->transform().Up(), Vec3::Up()), 45.0f);  // tumbled
}

// A frozen body that a touch sets free is let go inside the step that finds
// the contact: the heavy body hitting it keeps nearly all its speed, as
// against a 20 kg box and not a wall, and only the colliders the release
// accepts set it free (the other side is met as a wall).
TEST_F(HitTest, AFrozenBodyReleasedOnContactIsMetAsTheLightBodyItIs) {
  struct Case {
    const char* hitter;
    bool freed;
  } cases[] = {{"Player", true}, {"Untagged", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hitter);
    GameObject* prop = Box("Prop", {0, 1.5f, 0}, {0.5f, 1.0f, 0.5f}, 20);
    auto& rb = *prop->GetComponent<RigidBody>();
    rb.SetUseGravity(false);
    rb.SetConstraints(kFreezeAll);
    rb.SetReleaseOnContact([](const Collider& other) { return other.gameObject().CompareTag("Player"); });
    rb.Sleep();
    GameObject* hitter = Box("Hitter", {-3, 1.5f, 0}, {0.5f, 0.5f, 1.0f}, 300);
    hitter->SetTag(c.hitter);
    auto& hb = *hitter->GetComponent<RigidBody>();
    hb.SetUseGravity(false);
    hb.SetVelocity({12, 0, 0});
    float slowest = 12;
    for (int i = 0; i < 25; ++i) {
      Step(1);
      slowest = std::min(slowest, hb.Velocity().x);
    }
    EXPECT_EQ(rb.Constraints() == kConstraintsNone, c.freed);
    if (c.freed) {
      EXPECT_GT(slowest, 10.0f);
      EXPECT_GT(prop->transform().Position().x, 1.0f);
    } else {
      EXPECT_LT(slowest, 1.0f);
      EXPECT_NEAR(prop->transform().Position().x, 0.0f, 1e-4f);
    }
    world().DestroyImmediate(prop);
    world().DestroyImmediate(hitter);
  }
}

// A traffic car on its lane is kinematic and chases its target at 15 per
// second; the player's body running into it sees the contact with the
// relative velocity of both.
TEST_F(HitTest, KinematicCarChasingItsTargetReportsRelativeVelocity) {
  GameObject* car = Box("Car", {0, 1, 0}, {2, 1.5f, 4}, 1200);
  auto& cb = *car->GetComponent<RigidBody>();
  cb.SetKinematic(true);
  cb.SetUseGravity(false);
  auto* carRec = car->AddComponent<Recorder>();
  GameObject* bike = Box("Bike", {0, 1, 12}, {0.5f, 1, 2}, 300);
  auto& bb = *bike->GetComponent<RigidBody>();
  bb.SetUseGravity(false);
  bb.SetVelocity({0, 0, -10});
  Vec3 target{0, 1, 0};
  for (int i = 0; i < 60 && carRec->collisionEnters == 0; ++i) {
    target.z += 10 * 0.02f;  // the lane moves the target on at 10 m/s
    const Vec3 p = cb.Position();
    cb.MovePosition(p + (target - p) * Clamp01(0.02f * 15));
    Step(1);
  }
  ASSERT_EQ(carRec->collisionEnters, 1);
  const Collision& c = carRec->enters[0];
  EXPECT_EQ(c.gameObject, bike);
  // car about +10 m/s on z, bike -10 m/s: closing at about 20 m/s
  EXPECT_GT(c.relativeVelocity.z, 15.0f);
  EXPECT_LT(c.relativeVelocity.z, 23.0f);
  EXPECT_GT(c.ContactCount(), 0);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

using LifecycleTest = PhysicsFixture;

// A traffic car through its detail levels: on its lane (kinematic, chasing
// its target), parked far below the map with physics off, put back on a
// lane by moving its transform, then knocked off into a free body.
TEST_F(LifecycleTest, TrafficCarParksReturnsAndIsKnockedOff) {
  Ground();
  GameObject* car = Box("Car", {0, 0.8f, 0}, {1.8f, 1.4f, 4}, 1200);
  auto& rb = *car->GetComponent<RigidBody>();
  rb.SetKinematic(true);
  rb.SetUseGravity(false);
  rb.SetInterpolate(true);
  GameObject* crate = Box("Crate", {0, 0.5f, 30}, {1, 1, 1}, 10);
  StepSeconds(0.5);
  // parked
  rb.SetInterpolate(false);
  rb.SetDetectCollisions(false);
  car->transform().SetPosition({0, -10000, 0});
  StepSeconds(0.2);
  EXPECT_FALSE(physics->Raycast({0, 5, 0}, Vec3::Down(), 4)) << "a parked car is out of the world";
  EXPECT_NEAR(rb.Position().y, -10000, 1e-2f);
  // back on a lane next to the crate: a teleport, no shove
  rb.SetDetectCollisions(true);
  car->transform().SetPosition({0, 0.8f, 27.5f});
  rb.SetInterpolate(true);
  StepSeconds(0.1);
  EXPECT_NEAR(rb.Position().z, 27.5f, 1e-3f);
  EXPECT_LT(rb.Velocity().Length(), 1.0f);
  EXPECT_LT(crate->GetComponent<RigidBody>()->Velocity().Length(), 0.5f);
  EXPECT_NEAR(crate->transform().Position().z, 30.0f, 0.05f);
  RaycastHit hit;
  ASSERT_TRUE(physics->Raycast({0, 5, 27.5f}, Vec3::Down(), hit, 20));
  EXPECT_EQ(hit.collider->gameObject().Name(), "Car");
  // knocked off: a free body with gravity
  rb.SetKinematic(false);
  rb.SetUseGravity(true);
  rb.SetMass(1000);
  car->transform().SetPosition({0, 2.0f, 20});
  StepSeconds(1.5);
  EXPECT_NEAR(car->transform().Position().y, 0.7f, 0.05f);
  EXPECT_LT(rb.Velocity().Length(), 0.1f);
}

// A frozen prop off screen is kinematic with its collider and collisions off;
// back on screen it is simulated again but still frozen, and a hit still
// frees it.
TEST_F(LifecycleTest, FrozenPropThroughVisibilityChangesStillFreesOnAHit) {
  Ground();
  GameObject* prop = Box("Prop", {0, 1.5f, 0}, {0.5f, 1, 0.5f}, 20);
  auto& rb = *prop->GetComponent<RigidBody>();
  auto* col = prop->GetComponent<BoxCollider>();
  rb.SetUseGravity(false);
  rb.SetConstraints(kFreezeAll);
  rb.Sleep();
  for (int round = 0; round < 3; ++round) {
    rb.SetDetectCollisions(false);
    col->SetEnabled(false);
    rb.SetKinematic(true);
    StepSeconds(0.1);
    rb.SetDetectCollisions(true);
    col->SetEnabled(true);
    rb.SetKinematic(false);
    StepSeconds(0.1);
  }
  EXPECT_LT((prop->transform().Position() - Vec3{0, 1.5f, 0}).Length(), 1e-4f);
  auto* rec = prop->AddComponent<Recorder>();
  GameObject* bike = Box("Bike", {-3, 1.8f, 0}, {0.5f, 0.5f, 1.0f}, 300);
  bike->GetComponent<RigidBody>()->SetUseGravity(false);
  bike->GetComponent<RigidBody>()->SetVelocity({10, 0, 0});
  StepUntil([&] { return rec->collisionEnters > 0; }, 100);
  ASSERT_EQ(rec->collisionEnters, 1);
  rb.SetConstraints(kConstraintsNone);
  rb.SetUseGravity(true);
  rb.WakeUp();
  StepSeconds(1.0);
  EXPECT_LT(prop->transform().Position().y, 0.6f);
}

}  // namespace
}  // namespace physics_test
