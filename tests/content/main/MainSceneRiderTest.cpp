// The vehicles of the real main scene, built headless by the program: every
// catalogue bike carries its rider, with the rider's eyes as its first-person
// crash view, its back wheel finds the skid marks, and a crash hands the camera to the tumbling rider and back.
#include <gtest/gtest.h>

#include "app/App.h"
#include "controls/CameraManager.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "game/GameManager.h"
#include "support/TempFolder.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/Skidmarks.h"
#include "vehicles/VehicleManager.h"
#include "vehicles/WheelSkidmarks.h"
#include "world/GameLayers.h"

namespace {

using engine::Vec3;

bool IsBelow(const engine::Transform* t, const engine::Transform* ancestor) {
  for (; t; t = t->Parent())
    if (t == ancestor) return true;
  return false;
}

class MainSceneRiderTest : public testing::Test {
 protected:
  void SetUp() override {
    app::AppOptions o;
    o.headless = true;
    o.seed = 1;
    o.dataDir = data_.str();
    game_ = std::make_unique<app::App>(o);
    ASSERT_TRUE(game_->Start()) << game_->Error();
    game_->Frame();
    ASSERT_NE(VehicleManager::Instance, nullptr);
  }
  void TearDown() override {
    if (game_) game_->Shutdown();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->Frame();
  }

  testing_support::TempFolder data_{"main-rider"};
  std::unique_ptr<app::App> game_;
};

TEST_F(MainSceneRiderTest, EveryBikeOfTheCatalogueCarriesItsRider) {
  int bikes = 0;
  for (VehicleData& v : VehicleManager::Instance->Vehicles) {
    if (!v.BikeScript) continue;
    SCOPED_TRACE(v.BikeName);
    ++bikes;
    BikeAnimation* anim = v.BikeScript->SelfBikeAnimation;
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->Player, nullptr);
    EXPECT_EQ(anim->Player->Parent(), v.BikeScript->BikeSettings.MainBody);
    EXPECT_NE(anim->Pelvis, nullptr);
    EXPECT_TRUE(anim->IKPoints.LeftHand && anim->IKPoints.RightHand && anim->IKPoints.LeftFoot &&
                anim->IKPoints.RightFoot);
    // The first-person crash view is the rider's eyes; the riding one stays on the bike.
    ASSERT_NE(v.Camera1stPersonTransform_Player, nullptr);
    EXPECT_TRUE(IsBelow(v.Camera1stPersonTransform_Player, anim->Player));
    EXPECT_FALSE(IsBelow(v.Camera1stPersonTransform_Bike, anim->Player));
    // Both look straight ahead along the bike, not along the fork's rake.
    const Vec3 ahead = v.Container->transform().Forward();
    EXPECT_GT(Vec3::Dot(v.Camera1stPersonTransform_Bike->Forward(), ahead), 0.9998f);
    EXPECT_GT(Vec3::Dot(v.Camera1stPersonTransform_Player->Forward(), ahead), 0.9998f);
  }
  EXPECT_GE(bikes, 6);
}

// On the first bike, in game with the first-person angle: a tip-over crash
// puts the camera in the rider's helmet and follows his pelvis; the respawn
// gives the follow back to the bike.
TEST_F(MainSceneRiderTest, ACrashHandsTheCameraToTheRiderAndTheRespawnGivesItBack) {
  engine::World& world = game_->world();
  VehicleManager& vm = *VehicleManager::Instance;
  VehicleData& v = vm.Vehicles.front();
  ASSERT_NE(v.BikeScript, nullptr);
  BikeAnimation& anim = *v.BikeScript->SelfBikeAnimation;
  CameraManager& cams = *CameraManager::Instance;
  // A street under the bike (the maps are the game flow's to load).
  world.Batch([&] {
    engine::GameObject* road = world.CreateObject("TestStreet");
    road->SetTag(world::kStreetTag);
    road->SetLayer(world::GameLayers::kRoad);
    road->transform().SetPosition({0, -0.5f, 0});
    road->AddComponent<engine::BoxCollider>(Vec3{400, 1, 400});
  });
  GameManager::Instance->TimeSinceLevelEnter = 10.0f;  // past the start's grace
  v.Container->transform().SetPosition({0, 0.3f, 0});
  v.Container->SetActive(true);
  cams.SetCameraMode(CameraManager::CameraMode::Ingame);
  cams.SetCameraAngle(CameraManager::kFirstPerson, false);
  cams.ActiveFollowTarget = v.Camera3rdPersonTransform;
  Frames(60);
  ASSERT_FALSE(v.BikeScript->Crashed);
  // The back wheel's trail has the scene's skid marks to draw on.
  ASSERT_EQ(v.BikeScript->Wheels.size(), 2u);
  ASSERT_NE(Skidmarks::Instance, nullptr);
  EXPECT_EQ(v.BikeScript->Wheels[1].SelfWheelSkidmarks->skidmarks, Skidmarks::Instance);
  engine::Transform& cam = cams.MainCamera->transform();
  EXPECT_LT(Vec3::Distance(cam.Position(), v.Camera1stPersonTransform_Bike->Position()), 0.01f);

  engine::Transform& t = v.Container->transform();
  t.SetRotation(engine::Quat::Euler(0, 0, 100));
  Frames(2);
  ASSERT_TRUE(v.BikeScript->Crashed);
  EXPECT_EQ(cams.ActiveFollowTarget, anim.Pelvis);
  Frames(20);
  EXPECT_LT(Vec3::Distance(cam.Position(), v.Camera1stPersonTransform_Player->Position()), 0.01f);
  EXPECT_TRUE(IsBelow(v.Camera1stPersonTransform_Player, anim.Player));
  EXPECT_EQ(anim.Player->Parent(), nullptr);

  for (int i = 0; i < 60 * 7 && v.BikeScript->Crashed; ++i) Frames(1);
  ASSERT_FALSE(v.BikeScript->Crashed);
  EXPECT_EQ(cams.ActiveFollowTarget, v.Camera3rdPersonTransform);
  EXPECT_EQ(anim.Player->Parent(), v.BikeScript->BikeSettings.MainBody);
  Frames(2);
  EXPECT_LT(Vec3::Distance(cam.Position(), v.Camera1stPersonTransform_Bike->Position()), 0.01f);
}

}  // namespace
