// Riding in the real main scene: across the map's seam (the bike, its speed
// and the camera come out at the other edge as they went in), into water (a
// mission fails with the water message, a free ride starts again at its
// spawn), and the keyboard's camera and siren keys in touch mode.
#include <gtest/gtest.h>

#include <vector>

#include "controls/CameraManager.h"
#include "controls/InputManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/GameFlowFixture.h"
#include "missions/MissionManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleManager.h"
#include "vehicles/WaterCollisionHandler.h"

namespace game_tests {
namespace {

using engine::Vec3;

class Riding : public GameFlowFixture {
 protected:
  // Into play without the control selection: free ride on `map`, or a mission.
  void EnterFreeRide(int map) {
    Boot();
    ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
    game().SkipControlSelection = true;
    game().StartLevel(map);
    ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
    ASSERT_NE(Bike(), nullptr);
  }
  void EnterMission(int mode, int mission) {
    Boot();
    ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
    game().SkipControlSelection = true;
    game().StartLevel(mode, mission);
    ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
    ASSERT_TRUE(MissionManager::Instance->IsActiveInMission);
    ASSERT_NE(Bike(), nullptr);
  }

  VehicleData* Bike() {
    VehicleData* v = VehicleManager::Instance->GetActiveVehicle();
    return v && v->BikeScript && v->SelfRigidbody ? v : nullptr;
  }
  Vec3 BikePosition() { return Bike()->BikeScript->transform().Position(); }
  Vec3 CameraPosition() { return CameraManager::Instance->MainCamera->transform().Position(); }

  // A flat street under the whole map and past its edges (these test
  // cities have no ground of their own).
  void LayStreet() {
    TrafficLaneManager::Instance->DespawnAllTraffic();  // an empty street, so nothing but the seam acts
    engine::GameObject* road = world().CreateObject("TestStreet");
    road->SetTag(world::kStreetTag);
    road->SetLayer(world::GameLayers::kRoad);
    road->transform().SetPosition({0, -0.5f, 0});
    road->AddComponent<engine::BoxCollider>(Vec3{6000, 1, 6000});
  }
  // Puts the bike at `at` heading along +X at `speed` m/s.
  void Launch(Vec3 at, float speed) {
    VehicleData& v = *Bike();
    v.BikeScript->transform().SetPosition(at);
    v.BikeScript->transform().SetRotation(engine::Quat::Euler(0, 90, 0));
    v.SelfRigidbody->SetVelocity(Vec3{speed, 0, 0});
    v.SelfRigidbody->SetAngularVelocity({});
  }
  // A water volume (a trigger tagged "Water") of 20 m around `at`.
  void Flood(Vec3 at) {
    engine::GameObject* water = world().CreateObject("TestWater");
    water->SetTag(world::kWaterTag);
    water->SetLayer(world::GameLayers::kWater);
    water->transform().SetPosition(at);
    water->AddComponent<engine::BoxCollider>(Vec3{20, 4, 20})->SetTrigger(true);
  }
  WaterCollisionHandler* Water() {
    return Bike()->BikeScript->gameObject().GetComponent<WaterCollisionHandler>();
  }
};

TEST_F(Riding, OffOneEdgeOfTheMapAndInAtTheOtherWithoutAJolt) {
  EnterFreeRide(0);
  LayStreet();
  const float size = Bike()->BikeScript->MapSize;
  ASSERT_GT(size, 0.0f);
  const float speed = 25.0f;  // 56 mph
  Launch({size / 2 - 70, 0.6f, 100}, speed);
  input().SetScriptedAxis("Vertical", 0.6f);  // hold a cruise
  StepSeconds(2.0);  // settled on the street, the camera turned in behind
  ASSERT_LT(BikePosition().x, size / 2 - 5);

  struct Sample {
    Vec3 position, velocity, cameraOffset;
  };
  std::vector<Sample> samples;
  for (int i = 0; i < 240; ++i) {
    Step();
    samples.push_back({BikePosition(), Bike()->SelfRigidbody->Velocity(), CameraPosition() - BikePosition()});
  }
  input().SetScriptedAxis("Vertical", 0.0f);

  int wraps = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const Sample &a = samples[i - 1], &b = samples[i];
    Vec3 moved = b.position - a.position;
    if (moved.x < -size / 2) {
      ++wraps;
      moved.x += size;  // the seam's shift taken out, what is left is the frame's ride
      EXPECT_LT(a.position.x, size / 2 + 2) << "wrapped as it reached the edge";
      EXPECT_GT(b.position.x, -size / 2 - 1) << "and came in at the other edge";
    }
    SCOPED_TRACE(testing::Message() << "frame " << i << " at x " << b.position.x);
    EXPECT_LT(moved.Length(), speed * 2.0f / 60.0f) << "a frame's ride, no jump";
    EXPECT_LT((b.velocity - a.velocity).Length(), 1.0f) << "the speed carries across";
    EXPECT_LT((b.cameraOffset - a.cameraOffset).Length(), 0.5f) << "the camera stays where it was behind the bike";
  }
  EXPECT_EQ(wraps, 1);
  EXPECT_LT(samples.back().position.x, -size / 2 + 100) << "riding on past the seam";
  EXPECT_GT(samples.back().velocity.x, speed * 0.7f);
  EXPECT_FALSE(Bike()->BikeScript->Crashed);
  EXPECT_LT(samples.back().cameraOffset.Length(), 12.0f) << "the camera came along";
}

// A bike that has fallen out of the city (through a gap, or tunnelling
// through a collider) is put back on the nearest street, upright and still,
// with the camera, instead of falling for ever.
TEST_F(Riding, ABikeBelowTheWorldIsPutBackOnTheStreet) {
  EnterFreeRide(0);
  LayStreet();
  const Vec3 spawn = game().SpawnPositions.FreeplaySpawns.at(0)->Position();
  // Moved as the camera follows it there.
  game().SeamlessTeleport(Vec3{spawn.x + 40, -80.0f, spawn.z + 25} - BikePosition());
  Bike()->SelfRigidbody->SetVelocity({0, -60, 0});
  const float cameraBefore = Vec3::Distance(CameraPosition(), BikePosition());
  Step(3);
  const Vec3 at = BikePosition();
  EXPECT_GT(at.y, -0.5f) << "back above the ground";
  EXPECT_LT(at.y, 2.0f) << "and on it, not dropped from the sky";
  EXPECT_LT(Vec3::Distance({at.x, 0, at.z}, {spawn.x + 40, 0, spawn.z + 25}), 60.0f) << "near where it fell";
  EXPECT_LT(Bike()->SelfRigidbody->Velocity().Length(), 5.0f) << "its fall taken away";
  EXPECT_LT(Vec3::Distance(CameraPosition(), at), cameraBefore + 10.0f) << "the camera came along";
  StepSeconds(1.0);
  EXPECT_GT(BikePosition().y, -0.5f) << "and stays there";
}

TEST_F(Riding, WaterInAFreeRideStartsTheRideAgainAtTheSpawn) {
  EnterFreeRide(0);
  LayStreet();
  const Vec3 spawn = game().SpawnPositions.FreeplaySpawns.at(0)->Position();
  const Vec3 shore{spawn.x + 300, 0.6f, spawn.z + 300};
  Launch(shore, 20.0f);
  Flood(shore + Vec3{12, -0.6f, 0});  // ridden into, its edge 2 m ahead
  ASSERT_TRUE(StepUntil([&] { return screens().IsScreenActive(ScreenType::Loading); }, 120)) << "the ride restarts";
  if (engine::GameObject* tip = world().Find("LoadingTip")) {
    EXPECT_EQ(tip->GetComponent<engine::Label>()->Text().find("Tap"), std::string::npos) << "nothing to tap while loading";
  }
  ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  EXPECT_TRUE(MissionManager::Instance->IsActiveFreeplay);
  EXPECT_EQ(game().ActiveMapID, 0);
  const Vec3 at = BikePosition();
  EXPECT_LT(engine::Vec2(at.x - spawn.x, at.z - spawn.z).Length(), 1.0f) << "back at the map's spawn";
  EXPECT_FALSE(Water()->IsTouchingWater);
  EXPECT_FALSE(Water()->HasScriptTriggered);
}

TEST_F(Riding, WaterInAMissionFailsItWithTheWaterMessage) {
  EnterMission(1, 0);
  LayStreet();
  const Vec3 at = BikePosition();
  Launch({at.x, 0.6f, at.z}, 20.0f);
  Flood({at.x + 12, 0, at.z});
  ASSERT_TRUE(WaitForTop(ScreenType::MissionFailed, 120));
  MissionManager& missions = *MissionManager::Instance;
  ASSERT_FALSE(missions.EndMessages.empty());
  EXPECT_NE(missions.EndMessages[0]->Text().find(
                "[b][FF0000]Mission failed![-][/b]\n\nYou destroyed your bike! Keep out of the water next time.."),
            std::string::npos)
      << missions.EndMessages[0]->Text();
  EXPECT_EQ(missions.GetTotalFails(1, 0), 1) << "one failure, not one per frame in the water";
}

TEST_F(Riding, TheKeyboardsCameraAndSirenKeysWorkInTouchMode) {
  EnterFreeRide(0);
  InputManager& im = *InputManager::Instance;
  ASSERT_FALSE(im.IsControllerActive);
  CameraManager& cams = *CameraManager::Instance;
  VehicleManager& vehicles = *VehicleManager::Instance;
  const int angle = cams.CameraAngle;
  TapKey(engine::KeyCode::C);
  EXPECT_NE(cams.CameraAngle, angle) << "C changes the camera angle";
  if (vehicles.HasActiveVehicleGotSiren()) {
    const auto siren = vehicles.GetActiveVehicleState().Siren;
    TapKey(engine::KeyCode::Q);
    EXPECT_NE(vehicles.GetActiveVehicleState().Siren, siren) << "Q switches the siren";
  }
  // Under the pause menu the keys do nothing (a rebinding may be typed there).
  game().SetPausedState(true);
  const int paused = cams.CameraAngle;
  TapKey(engine::KeyCode::C);
  EXPECT_EQ(cams.CameraAngle, paused);
  game().SetPausedState(false);
  // And one press is one step, not one per frame held.
  const int before = cams.CameraAngle;
  HoldKey(engine::KeyCode::C, 10);
  EXPECT_EQ(cams.CameraAngle, before == 0 ? 1 : before == 1 ? 3 : before == 3 ? 4 : 0);
}

TEST_F(Riding, TheMissionBriefCoversNoButtonNorTheArrowAtAnyAspect) {
  EnterMission(1, 0);
  MissionManager& missions = *MissionManager::Instance;
  engine::Widget* brief = missions.MissionBriefContainer;
  ASSERT_TRUE(brief && missions.ArrowContainer);
  engine::UiRoot* root = brief->Root();
  // Everything else on the top of the HUD: its buttons, their hint, the ride's card.
  std::vector<engine::Widget*> others{missions.ArrowContainer};
  for (const char* name : {"PauseButton", "CameraButton", "SirenButton", "BikeSelectButton", "FlipButton",
                           "TrafficButton", "TouchHint", "RideInfo", "ControllerHints"})
    if (engine::GameObject* o = world().Find(name)) others.push_back(o->GetComponent<engine::Widget>());
  ASSERT_GE(others.size(), 9u);
  for (const auto& [width, height] : {std::pair{960, 720}, {1280, 720}, {1680, 720}, {2560, 1440}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    root->SetScreenSize(width, height);
    root->UpdateLayout();
    const engine::UiRect b = brief->WorldRect();
    const float halfWidth = root->VirtualWidth() / 2, halfHeight = root->VirtualHeight() / 2;
    const engine::UiRect screen{-halfWidth, -halfHeight, halfWidth, halfHeight};  // UI units about the centre
    EXPECT_GE(b.x0, screen.x0);
    EXPECT_LE(b.x1, screen.x1);
    EXPECT_LE(b.y1, screen.y1);
    for (engine::Widget* o : others) {
      if (!o) continue;
      const engine::UiRect both = b.Intersect(o->WorldRect());
      EXPECT_TRUE(both.Width() <= 0 || both.Height() <= 0) << o->gameObject().Name() << " is under the brief";
    }
  }
}

}  // namespace
}  // namespace game_tests
