// The world answering back: the crash trigger tells world from own parts and
// streets from walls, water slows the bike and ends the ride a frame later,
// the camera's detector sees water, and props stand frozen until the player
// hits them.
#include <gtest/gtest.h>

#include "RiderFixture.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "vehicles/CrashCollisionHandler.h"
#include "vehicles/UnfreezeManager.h"
#include "vehicles/UnfreezeOnCollision.h"
#include "vehicles/WaterCollisionHandler.h"
#include "vehicles/WaterDetectionHandler.h"

namespace rider_test {
namespace {

class HazardsTest : public RiderFixture {
 protected:
  // A static block ahead of the bike, tagged and layered as asked.
  engine::GameObject* Block(const std::string& tag, int layer, const Vec3& at, bool trigger = false,
                            const Vec3& size = {2, 2, 1}) {
    engine::GameObject* b = world().CreateObject("Block " + tag);
    b->SetTag(tag);
    b->SetLayer(layer);
    b->transform().SetPosition(at);
    b->AddComponent<engine::BoxCollider>(size)->SetTrigger(trigger);
    return b;
  }
  CrashCollisionHandler& Trigger() { return *Deep(bike->transform(), "CrashTrigger")->gameObject().GetComponent<CrashCollisionHandler>(); }
  // Puts the bike at z (its body teleported) and lets the physics see it.
  void MoveTo(float z) {
    body->SetPosition({0, 0.5f, z});
    Ride(40, 2);
  }
};

TEST_F(HazardsTest, TheCrashTriggerCountsTheWorldAndAsksAboutWallsOnly) {
  Bike({0, 0.5f, 0});
  body->SetUseGravity(false);
  struct Case {
    const char* tag;
    int layer;
    bool evaluates;
    float crashSpeed;
  };
  const Case cases[] = {
      {"Untagged", world::GameLayers::kBuildings, true, 40},
      {"PlayerEasierFallOff", world::GameLayers::kProps, true, 50},
      {"Street", world::GameLayers::kRoad, false, 0},
      {"PlayerWontFallOff", world::GameLayers::kProps, false, 0},
  };
  float z = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Block(c.tag, c.layer, {0, 1, z});
    MoveTo(z - 10);
    EXPECT_EQ(Trigger().TotalWorldCollisions, 0);
    EXPECT_FALSE(control->BikeTouchingGround);
    anim->IsEvaluatingCrash = false;
    anim->CrashSpeed = 0;
    MoveTo(z);
    EXPECT_EQ(Trigger().TotalWorldCollisions, 1);
    EXPECT_TRUE(control->BikeTouchingGround);
    EXPECT_EQ(anim->IsEvaluatingCrash || anim->CrashSpeed > 0, c.evaluates);
    if (c.evaluates) EXPECT_NEAR(anim->CrashSpeed, c.crashSpeed, 0.01f);
    MoveTo(z + 10);
    EXPECT_EQ(Trigger().TotalWorldCollisions, 0);
    EXPECT_FALSE(control->BikeTouchingGround);
    if (control->Crashed) anim->Respawn();
    z += 30;
  }
  // The rider's and the bikes' own layers never count.
  for (int layer : {world::GameLayers::kPlayer, world::GameLayers::kBike}) {
    Block("Untagged", layer, {0, 1, z});
    MoveTo(z);
    EXPECT_EQ(Trigger().TotalWorldCollisions, 0) << layer;
    EXPECT_FALSE(anim->IsEvaluatingCrash);
    z += 30;
  }
  // Switched off inside a wall and on again elsewhere: no count is left behind.
  Block("Street", world::GameLayers::kRoad, {0, 1, z});
  MoveTo(z);
  ASSERT_EQ(Trigger().TotalWorldCollisions, 1);
  Trigger().gameObject().SetActive(false);
  MoveTo(z + 15);
  Trigger().gameObject().SetActive(true);
  Ride(40, 2);
  EXPECT_EQ(Trigger().TotalWorldCollisions, 0);
  EXPECT_FALSE(control->BikeTouchingGround);
}

// Reads the bike's speed off its body every step, as the bike's own physics
// step does first thing.
class SpeedReading : public engine::Component {
 public:
  BikeControl* control = nullptr;
  engine::RigidBody* body = nullptr;
  void FixedUpdate() override {
    control->Speed = body->Velocity().Length() * 2.23694f;
    control->Grounded = true;
  }
  unsigned Phases() const override { return kFixedUpdate; }
};

TEST_F(HazardsTest, RidingIntoAWallThrowsTheRiderOffAndABinKnockedAsideDoesNot) {
  struct Case {
    const char* what;
    const char* tag;
    float mass;  // 0: a fixed wall
    bool crashes;
  };
  const Case cases[] = {
      {"a wall", "Untagged", 0, true},
      {"a light bin", "Untagged", 25, false},
      {"a soft barrier", "PlayerWontFallOff", 0, false},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject* obstacle = Block(c.tag, world::GameLayers::kProps, {x, 0.8f, 12}, false, {3, 1.6f, 0.6f});
    if (c.mass > 0) {
      auto* rb = obstacle->AddComponent<engine::RigidBody>();
      rb->SetMass(c.mass);
      rb->SetUseGravity(false);
    }
    Bike({x, 0.1f, 0});
    body->SetUseGravity(false);
    body->SetDrag(0);
    auto* reading = bike->AddComponent<SpeedReading>();
    reading->control = control;
    reading->body = body;
    Step(2);
    body->SetVelocity({0, 0, 40 / 2.23694f});
    for (int i = 0; i < 60 && !control->Crashed; ++i) Step(1);
    EXPECT_EQ(control->Crashed, c.crashes);
    x += 20;
  }
}

TEST_F(HazardsTest, WaterSlowsTheBikeAtOnceAndEndsTheRideTheFrameAfter) {
  Bike({0, 0.5f, 0});
  body->SetUseGravity(false);
  auto& water = *bike->GetComponent<WaterCollisionHandler>();
  Block(world::kWaterTag, world::GameLayers::kWater, {0, 0, 30}, true, {40, 4, 20});
  missions->IsActiveFreeplay = true;  // riding: in a level
  const Vec3 heading = Vec3(0.6f, 0, 0.8f);
  body->SetVelocity(heading * 30.0f);
  bool entered = false;
  for (int i = 0; i < 100 && !entered; ++i) {
    Step(1);
    entered = water.IsTouchingWater;
    if (!entered) body->SetVelocity(heading * 30.0f);
  }
  ASSERT_TRUE(entered);
  // Cut to 5 units/s the same way, at once, and not yet destroyed.
  EXPECT_NEAR(body->Velocity().Length(), 5.0f, 0.05f);
  EXPECT_GT(Vec3::Dot(body->Velocity().Normalized(), heading), 0.999f);
  // The next frame in a level: destroyed, held back by the water.
  Step(1);
  EXPECT_TRUE(water.HasScriptTriggered);
  EXPECT_FLOAT_EQ(body->Drag(), 2.0f);
  EXPECT_FLOAT_EQ(body->AngularDrag(), 1.5f);
  // Out of the water (put back on the road): dry again.
  body->SetPosition({0, 0.5f, -20});
  Step(2);
  EXPECT_FALSE(water.IsTouchingWater);
  EXPECT_FALSE(water.HasScriptTriggered);
  EXPECT_FLOAT_EQ(body->Drag(), 0.0f);
  // Outside a level the water slows but destroys nothing.
  missions->IsActiveFreeplay = false;
  body->SetPosition({0, 0.5f, 30});
  Step(3);
  EXPECT_TRUE(water.IsTouchingWater);
  EXPECT_FALSE(water.HasScriptTriggered);
  // Switched off (the vehicle put away) it forgets the water.
  water.SetEnabled(false);
  EXPECT_FALSE(water.IsTouchingWater);
}

TEST_F(HazardsTest, TheCameraDetectorSeesWaterThoughBothAreTriggers) {
  Block(world::kWaterTag, world::GameLayers::kWater, {0, -2, 0}, true, {20, 4, 20});
  WaterDetectionHandler* detector = nullptr;
  engine::GameObject* cam = nullptr;
  Build([&](engine::World& w) {
    cam = w.CreateObject("MainCamera");
    cam->transform().SetPosition({0, 5, 0});
    cam->AddComponent<engine::SphereCollider>(0.2f)->SetTrigger(true);
    detector = cam->AddComponent<WaterDetectionHandler>();
  });
  Step(2);
  EXPECT_FALSE(detector->IsInWater);
  cam->transform().SetPosition({0, -1, 0});  // under the surface
  Step(2);
  EXPECT_TRUE(detector->IsInWater);
  cam->transform().SetPosition({0, 3, 0});
  Step(2);
  EXPECT_FALSE(detector->IsInWater);
  detector->IsInWater = true;
  detector->ResetState();
  EXPECT_FALSE(detector->IsInWater);
}

class PropTest : public HazardsTest {
 protected:
  UnfreezeOnCollision* Prop(const Vec3& at) {
    UnfreezeOnCollision* prop = nullptr;
    Build([&](engine::World& w) {
      engine::GameObject* p = w.CreateObject("Bin", &manager->transform());
      p->SetLayer(world::GameLayers::kProps);
      p->transform().SetPosition(at);
      p->AddComponent<engine::BoxCollider>(Vec3{0.6f, 1.0f, 0.6f});
      p->AddComponent<engine::RigidBody>()->SetMass(20);
      p->AddComponent<engine::MeshRenderer>(std::make_shared<engine::Mesh>(engine::MeshBuilder::Box({0.6f, 1, 0.6f})),
                                            std::make_shared<engine::Material>());
      prop = p->AddComponent<UnfreezeOnCollision>();
    });
    return prop;
  }
  // A box thrown at the prop along +x.
  engine::GameObject* Throw(const std::string& tag, const Vec3& from) {
    engine::GameObject* b = world().CreateObject("Thrown " + tag);
    b->SetTag(tag);
    b->transform().SetPosition(from);
    b->AddComponent<engine::BoxCollider>(Vec3{1, 1, 1});
    auto* rb = b->AddComponent<engine::RigidBody>();
    rb->SetMass(800);
    rb->SetUseGravity(false);
    rb->SetVelocity({8, 0, 0});
    return b;
  }
  void SetUp() override {
    Street();
    Build([&](engine::World& w) { manager = w.CreateObject("Props")->AddComponent<UnfreezeManager>(); });
  }
  UnfreezeManager* manager = nullptr;
};

TEST_F(PropTest, APropStandsFrozenUntilThePlayerHitsItThenFallsAndIsPutBackWhenReenabled) {
  UnfreezeOnCollision* prop = Prop({0, 0.5f, 0});
  engine::RigidBody& rb = *prop->SelfRigidbody;
  EXPECT_FALSE(prop->SelfRenderer->Enabled());  // hidden until shown
  manager->PopulateList();
  ASSERT_EQ(manager->UnfreezeRigidbodies.size(), 1u);
  manager->ShowAllPhysicalObjects();
  EXPECT_TRUE(prop->SelfRenderer->Enabled());
  StepSeconds(0.5);
  EXPECT_TRUE(rb.IsSleeping());
  // A traffic car shoves it: it does not budge.
  engine::GameObject* car = Throw("Untagged", {-3, 0.6f, 0});
  StepSeconds(1.0);
  EXPECT_FALSE(prop->HasTriggered);
  EXPECT_LT(Vec3::Distance(prop->transform().Position(), prop->SpawnPosition), 1e-3f);
  world().DestroyImmediate(car);
  // The player's bike hits it: it is knocked away and falls.
  Throw("Player", {-3, 0.6f, 0});
  StepSeconds(1.5);
  EXPECT_TRUE(prop->HasTriggered);
  EXPECT_TRUE(rb.UseGravity());
  EXPECT_GT(Vec3::Distance(prop->transform().Position(), prop->SpawnPosition), 0.5f);
  // Switched off and on (the map shown again): frozen at its spawn pose.
  prop->gameObject().SetActive(false);
  prop->gameObject().SetActive(true);
  EXPECT_FALSE(prop->HasTriggered);
  EXPECT_FALSE(rb.UseGravity());
  EXPECT_LT(Vec3::Distance(prop->transform().Position(), prop->SpawnPosition), 1e-4f);
  manager->HideAllPhysicalObjects();
  EXPECT_FALSE(prop->SelfRenderer->Enabled());
}

TEST_F(PropTest, AnUntouchedPropOffScreenCostsNoPhysics) {
  UnfreezeOnCollision* prop = Prop({5, 0.5f, 0});
  prop->OnBecameInvisible();
  EXPECT_TRUE(prop->SelfRigidbody->IsKinematic());
  EXPECT_FALSE(prop->SelfRigidbody->DetectCollisions());
  EXPECT_FALSE(prop->SelfCollider->Enabled());
  prop->OnBecameVisible();
  EXPECT_FALSE(prop->SelfRigidbody->IsKinematic());
  EXPECT_TRUE(prop->SelfRigidbody->DetectCollisions());
  EXPECT_TRUE(prop->SelfCollider->Enabled());
  // Once knocked over, only its drawn-pose smoothing follows the screen.
  prop->HasTriggered = true;
  prop->OnBecameInvisible();
  EXPECT_FALSE(prop->SelfRigidbody->IsKinematic());
  EXPECT_FALSE(prop->SelfRigidbody->Interpolate());
  prop->OnBecameVisible();
  EXPECT_TRUE(prop->SelfRigidbody->Interpolate());
}

}  // namespace
}  // namespace rider_test
