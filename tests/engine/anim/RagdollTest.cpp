// The rider's ragdoll: kinematic and quiet while ridden, then thrown with the
// velocity it had, never through the road, settling and sleeping, and back
// to the animated pose afterwards.
#include <gtest/gtest.h>

#include "content/models/RiderModel.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Ragdoll.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "support/SceneFixture.h"

namespace {

using namespace engine;

class RagdollTest : public testing_support::SceneFixture {
 protected:
  RagdollTest() {
    PhysicsSystem::Install(world());
    AnimationSystem::Install(world());
    world().time().fixedDeltaTime = 0.02f;
    SetFrameTime(0.02);
    // A road as the city's are: one sheet of triangles.
    GameObject* road = world().CreateObject("Road");
    const float h = 200;
    road->AddComponent<MeshCollider>(std::vector<Vec3>{{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}},
                                     std::vector<int>{0, 2, 1, 0, 3, 2});
  }

  // A carrier body (the bike) moving at `velocity`, with the rigged rider on it.
  void Ride(const Vec3& velocity) {
    carrier = world().CreateObject("Carrier");
    carrier->transform().SetPosition({0, 1.2f, 0});
    carrier->AddComponent<BoxCollider>(Vec3{0.3f, 0.3f, 1.5f});
    carrierBody = carrier->AddComponent<RigidBody>();
    carrierBody->SetUseGravity(false);
    carrierBody->SetMass(200);
    rider = content::RiderModel::BuildRigged(world());
    rider->transform().SetParent(&carrier->transform(), false);
    rider->transform().SetLocalPosition({0, 0.1f, 0});
    ragdoll = rider->GetComponent<Ragdoll>();
    Step(2);
    carrierBody->SetVelocity(velocity);
    Step(5);
  }

  float LowestBone() const {
    float lowest = 1e9f;
    for (RigidBody* rb : ragdoll->Bodies()) lowest = std::min(lowest, rb->transform().Position().y);
    return lowest;
  }

  GameObject* carrier = nullptr;
  RigidBody* carrierBody = nullptr;
  GameObject* rider = nullptr;
  Ragdoll* ragdoll = nullptr;
};

TEST_F(RagdollTest, RidesKinematicThenFliesOnWithItsVelocityAndSettlesOnTheRoad) {
  Ride({0, 0, 25});
  ASSERT_EQ(ragdoll->Bodies().size(), 9u);
  for (RigidBody* rb : ragdoll->Bodies()) EXPECT_TRUE(rb->IsKinematic());
  for (Collider* c : rider->GetComponentsInChildren<Collider>(true)) EXPECT_FALSE(c->Enabled());
  // Thrown off at 25 m/s.
  rider->GetComponent<Animator>()->SetEnabled(false);
  rider->transform().SetParent(nullptr);
  ragdoll->SetActive(true, carrierBody);
  world().DestroyImmediate(carrier);
  RigidBody* pelvis = rider->transform().Find("Hips")->gameObject().GetComponent<RigidBody>();
  EXPECT_NEAR(pelvis->Velocity().z, 25.0f, 0.5f);
  Step(1);
  EXPECT_GT(pelvis->Velocity().z, 20.0f);  // it flies on, not stopped dead
  float lowest = 1e9f;
  bool rested = false;
  for (int i = 0; i < 300 && !rested; ++i) {  // six seconds at most
    Step(1);
    lowest = std::min(lowest, LowestBone());
    rested = ragdoll->IsResting(0.3f);
  }
  EXPECT_TRUE(rested) << "still moving after 6 s";
  // No bone through the road: at the hardest landing a bone's centre sinks
  // less than its own thickness, and every one ends up above it.
  EXPECT_GT(lowest, -0.06f);
  EXPECT_GT(LowestBone(), 0.0f);
  EXPECT_GT(rider->transform().Find("Hips")->Position().z, 5.0f);  // slid on down the road
  // The joints held: the chest still sits on the pelvis, the thigh at the hip.
  Transform& hips = *rider->transform().Find("Hips");
  EXPECT_LT(Vec3::Distance(rider->transform().Find("Hips/Spine/Chest")->TransformPoint({0, -0.2f, 0}),
                           hips.TransformPoint({0, 0.1f, 0})),
            0.05f);
  EXPECT_LT(Vec3::Distance(rider->transform().Find("Hips/ThighL")->Position(), hips.TransformPoint({-0.1f, -0.06f, 0})),
            0.05f);
  // Lying still a little longer, it sleeps.
  StepSeconds(2.0);
  for (RigidBody* rb : ragdoll->Bodies()) EXPECT_TRUE(rb->IsSleeping()) << rb->gameObject().Name();
}

TEST_F(RagdollTest, BackOnTheBikeTheAnimatedPoseReturnsExactly) {
  Ride({0, 0, 5});
  const Vec3 chestOnBike = rider->transform().InverseTransformPoint(rider->transform().Find("Hips/Spine/Chest")->Position());
  auto* animator = rider->GetComponent<Animator>();
  animator->SetEnabled(false);
  rider->transform().SetParent(nullptr);
  ragdoll->SetActive(true, carrierBody);
  StepSeconds(2.0);
  // Respawn: kinematic, colliders off, back on the carrier in the bind pose.
  ragdoll->SetActive(false);
  rider->transform().SetParent(&carrier->transform(), false);
  rider->transform().SetLocalPositionAndRotation({0, 0.1f, 0}, Quat::Identity());
  animator->ResetToBindPose();
  animator->SetEnabled(true);
  Step(3);
  for (RigidBody* rb : ragdoll->Bodies()) EXPECT_TRUE(rb->IsKinematic());
  for (Collider* c : rider->GetComponentsInChildren<Collider>(true)) EXPECT_FALSE(c->Enabled());
  const Vec3 chestNow = rider->transform().InverseTransformPoint(rider->transform().Find("Hips/Spine/Chest")->Position());
  EXPECT_LT(Vec3::Distance(chestNow, chestOnBike), 1e-3f);
}

}  // namespace
