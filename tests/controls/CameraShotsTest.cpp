// Every riding angle in a free ride: Map0 with its city, a patrol bike with
// its rider riding away from the free-ride spawn at 60 mph, the main camera
// as the main scene makes it (sky dome, water probe), drawn with OpenGL.
// Each angle must show the bike (a frame with the bike differs from one
// without it) and the picture is kept as shots/controls/camera-<angle>.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "content/main/ScenePart.h"
#include "content/maps/MapScenes.h"
#include "content/models/PoliceBikeModels.h"
#include "content/models/RiderModel.h"
#include "controls/CameraManager.h"
#include "controls/ControlBindings.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "game/GameManager.h"
#include "support/SceneFixture.h"
#include "vehicles/VehicleManager.h"
#include "world/GameLayers.h"
#include "world/MapContents.h"

namespace {

using engine::Vec3;

// 60 mph at 2.23694 mph to the metre per second comes to about 26.82 m/s.
constexpr float kMph60 = 60.0f / 2.23694f;

// The context is made on the first call and then kept in function statics for the whole process.
// `tried` also remembers a failed creation, so later calls return null at once instead of trying
// again.
engine::OffscreenContext* SharedContext() {
  static std::unique_ptr<engine::OffscreenContext> context;
  static bool tried = false;
  if (!tried) {
    tried = true;
    context = engine::OffscreenContext::Create(1280, 720);
  }
  // OpenGL calls act on whichever context is current on the thread, so it is made current on each
  // call, not just when it is created.
  if (context) context->MakeCurrent();
  return context.get();
}

class CameraShotsTest : public testing_support::SceneFixture {
 protected:
  void SetUp() override {
    engine::Log::SetEchoToStderr(false);
    // A skip here returns from SetUp() and gtest then leaves out the test body, so the pointers
    // that are still null are never used.
    if (!SharedContext()) GTEST_SKIP() << "no OpenGL context can be made here";
    engine::InputSystem::Install(world());
    engine::PhysicsSystem::Install(world());
    renderer_ = &engine::RenderSystem::Install(world(), {.backend = engine::RenderBackendKind::OpenGL});
    Build([&](engine::World& w) {
      engine::GameObject* map = content::MapScenes::Build(w, 0);
      spawn_ = map->GetComponent<MapContents>()->FreeplaySpawn;
      content::MainSceneManagers m;
      m.Game = w.CreateObject("GameManager")->AddComponent<GameManager>();
      m.Input = w.CreateObject("InputManager")->AddComponent<InputManager>();
      // The same manager goes to the controls and to cams_, so the angle that Ride() sets acts on
      // the camera this scene uses.
      m.Camera = cams_ = w.CreateObject("CameraManager")->AddComponent<CameraManager>();
      content::BuildControls(w, m);
      auto* vehicles = w.CreateObject("VehicleManager")->AddComponent<VehicleManager>();
      bike_ = content::PoliceBikeModels::Build(w, content::PoliceBikeModels::Style::Patrol);
      engine::GameObject* rider = content::RiderModel::Build(w);
      // The rider is a child of the bike: moving the bike in Ride() carries the rider along, and
      // switching the bike off takes both out of the picture.
      rider->transform().SetParent(&bike_->transform(), false);
      rider->SetLayerRecursively(world::GameLayers::kPlayer);
      // The rider's eyes, a little behind the handlebars.
      engine::GameObject* seat = w.CreateObject("Camera1stPerson", &bike_->transform());
      seat->transform().SetLocalPosition({0.0f, 1.62f, 0.05f});
      VehicleData data;
      data.Container = bike_;
      data.Camera3rdPersonTransform = &bike_->transform();
      data.Camera1stPersonTransform_Bike = &seat->transform();
      vehicles->Vehicles.push_back(data);
      cams_->ActiveFollowTarget = &bike_->transform();
    });
    // Ride() reads spawn_ without a check, so a map that has no free-ride spawn must stop the test
    // here.
    ASSERT_NE(spawn_, nullptr);
  }

  // Rides from the spawn for `seconds`, then returns the frame's pixels.
  std::vector<uint8_t> Ride(int angle, float seconds) {
    cams_->SetCameraAngle(angle, false);
    cams_->SetCameraMode(CameraManager::CameraMode::Ingame);
    // The start is read from the spawn, not from the bike, because the bike still stands at the
    // end of the previous ride when the next angle begins.
    const Vec3 start = spawn_->Position();
    const Vec3 forward = spawn_->Forward();
    bike_->transform().SetPositionAndRotation(start, spawn_->Rotation());
    // The camera starts 5 units behind the spawn and 2 above it, which also clears away whatever
    // position the last angle left it in.
    cams_->MainCamera->transform().SetPositionAndRotation(start - forward * 5.0f + Vec3{0, 2, 0}, spawn_->Rotation());
    cams_->SetInitialCamera(spawn_);
    // Three frames run with the bike standing at the spawn, and only then is the override velocity
    // turned off, so the whole ride runs without it.
    Step(3);
    cams_->DisableOverrideVelocity();
    // One second gives 60 frames. The ride must last at least one frame, since the camera is
    // switched back on only inside the loop.
    const int frames = static_cast<int>(seconds * 60.0f);
    // Only the last frame needs drawing; the software renderer is slow.
    cams_->MainCamera->SetEnabled(false);
    for (int i = 0; i < frames; ++i) {
      if (i == frames - 1) cams_->MainCamera->SetEnabled(true);
      // The place is worked out from the frame number instead of being added up, so rounding does
      // not build up: frame 30 is 26.82 * 30 / 60, about 13.4 m from the start. It is set before
      // Step() so that the frame sees the bike in its new place.
      bike_->transform().SetPosition(start + forward * (kMph60 * static_cast<float>(i) / 60.0f));
      Step();
    }
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // An ASSERT cannot be used in a function that returns a value, so a failed read is only noted
    // here and the caller checks for empty pixels.
    EXPECT_TRUE(renderer_->ReadPixels(rgba, w, h));
    width_ = w;
    height_ = h;
    return rgba;
  }

  engine::RenderSystem* renderer_ = nullptr;
  CameraManager* cams_ = nullptr;
  engine::GameObject* bike_ = nullptr;
  engine::Transform* spawn_ = nullptr;
  int width_ = 0, height_ = 0;
};

TEST_F(CameraShotsTest, EveryAngleShowsTheBikeInAFreeRide) {
  const std::filesystem::path dir = std::filesystem::path(SR_BINARY_DIR) / "shots" / "controls";
  std::filesystem::create_directories(dir);
  const struct {
    int angle;
    const char* name;
  } angles[] = {{CameraManager::kThirdPerson, "third-person"},
                {CameraManager::kFirstPerson, "first-person"},
                {CameraManager::kFar, "far"},
                {CameraManager::kCinematic, "cinematic-chase"}};
  for (const auto& a : angles) {
    std::vector<uint8_t> with = Ride(a.angle, 1.0f);
    ASSERT_FALSE(with.empty());
    // The picture is written before the comparisons, so an angle that fails them still leaves its
    // picture to look at.
    engine::RenderSystem::WritePng((dir / ("camera-" + std::string(a.name) + ".png")).string(), width_, height_, with);
    // The same frame without the bike and rider.
    bike_->SetActive(false);
    std::vector<uint8_t> without;
    int w = 0, h = 0;
    // A tick of zero seconds draws the scene again without moving time on, so the difference
    // between the two pictures comes from the bike and not from a moving camera.
    world().Tick(0.0);
    ASSERT_TRUE(renderer_->ReadPixels(without, w, h));
    bike_->SetActive(true);
    size_t changed = 0;
    // Pixels are four bytes each and alpha is ignored. The red, green and blue differences are
    // added up: 10 + 10 + 10 does not count as a change, 11 + 10 + 10 does. The `i + 3` bounds
    // keep the reads inside the shorter picture.
    for (size_t i = 0; i + 3 < with.size() && i + 3 < without.size(); i += 4)
      if (std::abs(int(with[i]) - int(without[i])) + std::abs(int(with[i + 1]) - int(without[i + 1])) +
              std::abs(int(with[i + 2]) - int(without[i + 2])) > 30)
        ++changed;
    // For a picture of 1280 by 720, which has 921600 pixels, the limits below mean more than about
    // 369 changed pixels and fewer than 552960.
    const double share = static_cast<double>(changed) / (static_cast<double>(with.size()) / 4.0);
    EXPECT_GT(share, 0.0004) << a.name << ": the bike covers too little of the picture";
    EXPECT_LT(share, 0.6) << a.name << ": the bike fills the picture";
  }
}

}  // namespace
