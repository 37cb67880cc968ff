// The camera manager: time limits per mode and graphics tier, the saved
// angle, every angle following a bike through a bend at 60 mph, the world
// shift, a paused frame, the pull-in in front of a wall, and the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ControlsFixture.h"
#include "controls/CameraManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "vehicles/VehicleManager.h"
#include "vehicles/WaterDetectionHandler.h"

namespace {

using controls_test::ControlsFixture;
using engine::Vec3;
using Mode = CameraManager::CameraMode;

// One metre per second is 2.23694 mph, so this comes to about 26.8.
constexpr float kMph60 = 60.0f / 2.23694f;  // m/s

// The object pointers stay null until a test calls BuildCamera, and a second call overwrites them
// all. The store and the render system belong to the fixture instead, so they outlive a rebuild
// within one test.
class CameraTest : public ControlsFixture {
 protected:
  CameraTest() : store_(engine::PreferenceStore::InMemory()) {
    // The world gets a bare pointer while store_ keeps ownership. Holding the store here lets a
    // test write a preference before the manager exists and read back what it saved.
    world().AliasSystem<engine::PreferenceStore>(store_.get());
    render_ = &engine::RenderSystem::Install(world());
    engine::PhysicsSystem::Install(world());
  }
  void BuildCamera(int tier = 3) {
    render_->SetGraphicsTier(tier);
    BuildManagers([&](engine::World& w) {
      engine::GameObject* camObject = w.CreateObject("MainCamera");
      camera = camObject->AddComponent<engine::Camera>();
      water = camObject->AddComponent<WaterDetectionHandler>();
      overlay = w.CreateObject("Overlay");
      // Starts hidden, so an active overlay later in a test can only come from the manager.
      overlay->SetActive(false);
      vehicles = w.CreateObject("VehicleManager")->AddComponent<VehicleManager>();
      bike = w.CreateObject("Bike");
      mount = w.CreateObject("Seat", &bike->transform());
      // The seat is a child of the bike, 1.4 m up and 0.2 m forward, so the first-person mount
      // follows every move and turn without being set itself.
      mount->transform().SetLocalPosition({0.0f, 1.4f, 0.2f});
      VehicleData data;
      data.Camera3rdPersonTransform = &bike->transform();
      data.Camera1stPersonTransform_Bike = &mount->transform();
      vehicles->Vehicles.push_back(data);
      cams = w.CreateObject("CameraManager")->AddComponent<CameraManager>();
      cams->MainCamera = camera;
      cams->UnderwaterUIOverlay = overlay;
      cams->ActiveFollowTarget = &bike->transform();
      cams->ObstacleLayerMask = engine::kAllLayers;
    });
  }
  // The bike rides a circle of `radius` at 60 mph, heading along it.
  void RideBend(float radius, int frames, const std::function<void()>& eachFrame) {
    const float dt = static_cast<float>(FrameTime());
    for (int i = 0; i < frames; ++i) {
      // Arc length divided by radius gives the angle. At 1/60 s a frame the bike covers about
      // 0.447 m, which on a 60 m radius is 0.0075 radians. Since i starts at 0, every call begins
      // again at the origin, facing +z.
      const float a = kMph60 * dt * static_cast<float>(i) / radius;  // radians along the bend
      // The circle's centre is at x = radius, so the path leaves the origin along +z and curves
      // towards +x. Its tangent at angle a is (sin a, 0, cos a), which is why the same angle, in
      // degrees, serves as the yaw below.
      bike->transform().SetPosition({radius * (1.0f - std::cos(a)), 0.0f, radius * std::sin(a)});
      bike->transform().SetRotation(engine::Quat::Euler(0.0f, a * engine::kRad2Deg, 0.0f));
      // The bike is placed before the frame runs, so eachFrame sees the camera's answer to this
      // frame's pose.
      Step();
      eachFrame();
    }
  }

  std::unique_ptr<engine::PreferenceStore> store_;
  engine::RenderSystem* render_;
  engine::Camera* camera = nullptr;
  WaterDetectionHandler* water = nullptr;
  engine::GameObject* overlay = nullptr;
  VehicleManager* vehicles = nullptr;
  engine::GameObject* bike = nullptr;
  engine::GameObject* mount = nullptr;
  CameraManager* cams = nullptr;
};

TEST_F(CameraTest, ModesSetTheTimeLimitsOfTheGraphicsTier) {
  struct Case {
    int tier;
    Mode mode;
    float physicsStep, maxFrame;
    int frameRate;
  };
  const Case cases[] = {
      {3, Mode::Menu, 0.05f, 0.1f, 60},    {3, Mode::Ingame, 0.016f, 0.066f, 60},
      {0, Mode::Menu, 0.03f, 0.1f, 45},    {0, Mode::Ingame, 0.03f, 0.05f, 45},
  };
  for (const Case& c : cases) {
    cams = nullptr;
    // The loop walks a copy of the root list, because destroying a root changes the list it came
    // from.
    for (engine::GameObject* root : std::vector<engine::GameObject*>(world().Roots())) world().DestroyImmediate(root);
    BuildCamera(c.tier);
    cams->SetCameraMode(c.mode);
    const engine::Time& t = world().time();
    EXPECT_FLOAT_EQ(t.fixedDeltaTime, c.physicsStep) << "tier " << c.tier;
    EXPECT_FLOAT_EQ(t.maximumDeltaTime, c.maxFrame) << "tier " << c.tier;
    // Particles get half the frame limit: 0.1 gives 0.05, and 0.066 gives 0.033.
    EXPECT_FLOAT_EQ(engine::ParticleSystem::MaximumDeltaTime(), c.maxFrame * 0.5f);
    EXPECT_EQ(t.targetFrameRate, c.frameRate);
    EXPECT_STREQ(cams->CurrentModeName(), c.mode == Mode::Menu ? "Menu" : "Ingame");
  }
}

TEST_F(CameraTest, TheSavedAngleReturnsAndTheAliasBecomesTheFarCamera) {
  (void)store_->SetInt("CameraAngle", 2);
  // The stored 2 must be in place before the manager is built. It is an alias: the manager ends up
  // on the far camera and writes 3 back.
  BuildCamera();
  Step();
  EXPECT_EQ(cams->CameraAngle, CameraManager::kFar);
  EXPECT_EQ(store_->GetInt("CameraAngle"), 3);
  cams->NextCameraAngle();
  EXPECT_EQ(cams->CameraAngle, CameraManager::kCinematic);
  cams->NextCameraAngle();
  EXPECT_EQ(cams->CameraAngle, CameraManager::kThirdPerson) << "5 is out of range";
  cams->NextCameraAngle();
  EXPECT_EQ(cams->CameraAngle, CameraManager::kFirstPerson);
  EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.01f);
  EXPECT_EQ(store_->GetInt("CameraAngle"), 1);
  // Entering a level keeps the first-person view's own settings.
  cams->SetCameraMode(Mode::Ingame);
  EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.01f);
  EXPECT_TRUE(cams->IsHalfFOVMode);
}

TEST_F(CameraTest, EveryAngleKeepsTheBikeInViewThroughABendAt60Mph) {
  for (int angle : {CameraManager::kThirdPerson, CameraManager::kFirstPerson, CameraManager::kFar,
                    CameraManager::kCinematic}) {
    cams = nullptr;
    for (engine::GameObject* root : std::vector<engine::GameObject*>(world().Roots())) world().DestroyImmediate(root);
    BuildCamera();
    Step();
    cams->SetCameraAngle(angle, false);
    cams->SetCameraMode(Mode::Ingame);
    cams->SetInitialCamera(&bike->transform());
    Step(3);
    cams->DisableOverrideVelocity();
    int frame = 0;
    RideBend(60.0f, 240, [&] {
      // The return leaves only this callback, so the ride goes on. Frames 1 to 59 go unchecked and
      // 60 to 240 are judged.
      if (++frame < 60) return;  // settled into the follow
      // Viewport x and y run from 0 to 1 across the picture, with 0.5 in the middle, and z is the
      // depth in front of the camera. The point aimed at is half a metre above the bike's origin.
      const Vec3 view = camera->WorldToViewportPoint(bike->transform().Position() + Vec3{0, 0.5f, 0}, 16.0f / 9.0f);
      if (angle == CameraManager::kFirstPerson) {
        // From the seat the road ahead is in view: a point 20 m ahead.
        const Vec3 ahead = camera->WorldToViewportPoint(
            bike->transform().Position() + bike->transform().Forward() * 20.0f, 16.0f / 9.0f);
        EXPECT_GT(ahead.z, 0.0f) << "frame " << frame;
        EXPECT_NEAR(ahead.x, 0.5f, 0.2f) << "frame " << frame;
        return;
      }
      // Depth comes first, since x and y mean nothing for a point behind the camera.
      ASSERT_GT(view.z, 0.0f) << "angle " << angle << " frame " << frame;
      EXPECT_GT(view.x, 0.1f) << "angle " << angle << " frame " << frame;
      EXPECT_LT(view.x, 0.9f) << "angle " << angle << " frame " << frame;
      EXPECT_GT(view.y, 0.05f) << "angle " << angle << " frame " << frame;
      EXPECT_LT(view.y, 0.95f) << "angle " << angle << " frame " << frame;
      const float distance = (camera->transform().Position() - bike->transform().Position()).Length();
      // The cinematic chase lags behind on purpose; the others keep their distance.
      const float limit = angle == CameraManager::kThirdPerson ? 9.0f : (angle == CameraManager::kFar ? 25.0f : 45.0f);
      EXPECT_LT(distance, limit) << "angle " << angle << " frame " << frame;
    });
  }
}

TEST_F(CameraTest, AfterAWorldShiftTheCameraWaitsForTheTargetAndStandingStillOrPausedItKeepsItsHeading) {
  BuildCamera();
  Step();
  cams->SetCameraMode(Mode::Ingame);
  // With a radius of a million metres, the 13 m or so ridden at 1/60 s a frame bend too little to
  // show in a float, so x stays at 0.
  RideBend(1e6f, 30, [] {});  // straight ahead
  const Vec3 before = camera->transform().Position();
  cams->SeamlessTeleport({-1000.0f, 0.0f, 0.0f});
  // Checked before any Step: the shift moves the camera at once, not on the next frame.
  EXPECT_FLOAT_EQ(camera->transform().Position().x, before.x - 1000.0f);
  Step(3);  // the bike has not been moved yet: 1000 m from the shifted position
  EXPECT_FLOAT_EQ(camera->transform().Position().x, before.x - 1000.0f);
  EXPECT_TRUE(cams->HasBeenTeleported);
  // Moving the bike by the same offset restores the old spacing, and a single frame is then enough
  // to clear the flag.
  bike->transform().SetPosition(bike->transform().Position() + Vec3{-1000.0f, 0.0f, 0.0f});
  Step();
  EXPECT_FALSE(cams->HasBeenTeleported);

  // Standing still, the camera keeps its heading instead of spinning.
  const float heading = cams->LastTargetAngle;
  const float yaw = camera->transform().EulerAngles().y;
  Step(30);
  EXPECT_FLOAT_EQ(cams->LastTargetAngle, heading);
  EXPECT_NEAR(camera->transform().EulerAngles().y, yaw, 0.5f);

  world().time().timeScale = 0.0f;
  // With a frame time of zero, any speed worked out as distance over time would divide by zero.
  // The finite check below catches a NaN or infinity that reached the position.
  SetFrameTime(0.0);
  Step(3);
  EXPECT_TRUE(std::isfinite(camera->transform().Position().x));
  EXPECT_FLOAT_EQ(cams->LastTargetAngle, heading);
}

TEST_F(CameraTest, AWallBetweenBikeAndCameraPullsTheCameraInFrontOfIt) {
  BuildCamera();
  engine::GameObject* wall = world().CreateObject("Wall");
  // The wall is 0.5 m deep and centred on z = -2.5, so it spans -2.75 to -2.25. The face nearer
  // the bike is the -2.25 tested below.
  wall->transform().SetPosition({0.0f, 2.0f, -2.5f});
  wall->AddComponent<engine::BoxCollider>()->SetSize({20.0f, 10.0f, 0.5f});
  Step();
  cams->SetCameraMode(Mode::Ingame);
  // The bike never moves here, so a made-up forward velocity supplies the direction of travel that
  // puts the camera behind it, on the wall's side.
  cams->EnableOverrideVelocity({0.0f, 0.0f, 1.0f});
  Step(30);
  EXPECT_GT(camera->transform().Position().z, -2.25f) << "in front of the wall, not inside or behind it";
  // The upper bound keeps the camera behind the bike, which stands at the origin, so being pulled
  // past it would fail too.
  EXPECT_LT(camera->transform().Position().z, 0.0f);
}

TEST_F(CameraTest, TheUnderwaterOverlayFollowsTheCameraIntoTheWaterOnce) {
  BuildCamera();
  Step();
  water->IsInWater = true;
  Step();
  EXPECT_TRUE(overlay->ActiveSelf());
  overlay->SetActive(false);  // if the manager toggled every frame it would come back
  Step();
  EXPECT_FALSE(overlay->ActiveSelf());
  water->IsInWater = false;
  Step();
  // The overlay was already hidden by hand, so leaving the water is read from the manager's own
  // flag.
  EXPECT_FALSE(cams->UnderwaterEffectActive);
}

}  // namespace
