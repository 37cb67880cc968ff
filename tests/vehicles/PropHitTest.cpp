// The city's props as the maps place them (the real templates) against the
// real bike with its rider: a cone ridden into at 30 mph is knocked over and
// the rider stays on; a traffic car shoving one leaves it standing; and the
// knocked cone stands frozen at its place again when the props are reset.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/models/PropModels.h"
#include "content/models/RiderModel.h"
#include "content/vehicles/RideCourse.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "vehicles/BikeControl.h"
#include "vehicles/UnfreezeManager.h"
#include "vehicles/UnfreezeOnCollision.h"
#include "world/GameLayers.h"

namespace {

using content::RideCourse;
using engine::Vec3;

TEST(PropHit, AConeRiddenIntoFallsAwayTrafficLeavesItAndAResetStandsItUp) {
  UnfreezeManager* props = nullptr;
  RideCourse c(0, 1.0 / 60.0, true, {0, 0, -2000}, nullptr, [&](engine::World& w) {
    engine::AnimationSystem::Install(w);
    w.Batch([&] { props = w.CreateObject("UnfreezeManager")->AddComponent<UnfreezeManager>(); });
  });
  engine::World& w = c.world();
  BikeControl& bike = c.bike();
  content::RiderModel::MountOn(*c.rig().root, bike);
  c.Cruise(30, 3);
  const Vec3 start = c.Position();
  engine::GameObject* cone = w.Instantiate(&content::PropModels::Cone, start + Vec3(0, 0, 12), engine::Quat::Identity(),
                                           &props->transform());
  engine::GameObject* shoved = w.Instantiate(&content::PropModels::Cone, start + Vec3(6, 0, 0), engine::Quat::Identity(),
                                             &props->transform());
  auto* u = cone->GetComponent<UnfreezeOnCollision>();
  auto* s = shoved->GetComponent<UnfreezeOnCollision>();
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->SelfRenderers.size(), 3u);  // base, body and stripe
  for (engine::MeshRenderer* r : u->SelfRenderers) EXPECT_FALSE(r->Enabled()) << "hidden until shown";
  props->PopulateList();
  ASSERT_EQ(props->UnfreezeRigidbodies.size(), 2u);
  props->ShowAllPhysicalObjects();
  for (engine::MeshRenderer* r : u->SelfRenderers) EXPECT_TRUE(r->Enabled());

  // A traffic car (kinematic, not the player) drives through the other cone.
  engine::GameObject* car = w.CreateObject("TrafficCar");
  car->SetLayer(world::GameLayers::kAI);
  car->transform().SetPosition(start + Vec3(3, 0.8f, 0));
  car->AddComponent<engine::BoxCollider>(Vec3{1.8f, 1.4f, 4.2f});
  auto* carBody = car->AddComponent<engine::RigidBody>();
  carBody->SetKinematic(true);
  carBody->SetMass(1200);

  // The bike rides on at 30 mph into the first cone while the car shoves the other.
  float slowest = 100;
  bool hitCar = false;
  for (int f = 0; f < 90; ++f) {
    carBody->MovePosition(carBody->Position() + Vec3(0.1f, 0, 0));
    c.Cruise(30, 1.0 / 60.0);
    if (u->HasTriggered) slowest = std::min(slowest, c.Mph());
    hitCar |= s->HasTriggered;
  }
  ASSERT_TRUE(u->HasTriggered);
  EXPECT_TRUE(u->SelfRigidbody->UseGravity());
  EXPECT_GT(Vec3::Distance(cone->transform().Position(), u->SpawnPosition), 0.5f);
  EXPECT_GT(Vec3::Angle(cone->transform().Up(), Vec3::Up()), 45.0f) << "knocked over";
  EXPECT_FALSE(bike.Crashed);
  EXPECT_GT(slowest, 25.0f) << "met as a wall";
  EXPECT_FALSE(hitCar);
  EXPECT_LT(Vec3::Distance(shoved->transform().Position(), s->SpawnPosition), 1e-3f);

  // The level entered again: the knocked cone stands where it stood, frozen.
  props->ResetAllPhysicalObjects();
  c.Frames(30);
  EXPECT_FALSE(u->HasTriggered);
  EXPECT_FALSE(u->SelfRigidbody->UseGravity());
  EXPECT_LT(Vec3::Distance(cone->transform().Position(), u->SpawnPosition), 1e-3f);
  EXPECT_LT(Vec3::Angle(cone->transform().Up(), Vec3::Up()), 0.1f);
}

}  // namespace
