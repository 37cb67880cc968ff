// What the controls cost per frame: the input manager's pass (controller
// list, mode switch, every game input the bike reads) with a pad held, and
// the camera's follow step for each riding angle, with and without the
// pull-in sphere cast against a wall of boxes.
#include <benchmark/benchmark.h>

#include <memory>

#include "controls/CameraManager.h"
#include "controls/ControlBindings.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"

using namespace engine;

// One frame of the input pass plus the reads the bike makes in its Update.
static void BM_InputPass(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  InputSystem* input = &InputSystem::Install(world);
  InputManager* manager = nullptr;
  world.Batch([&] {
    manager = world.CreateObject("InputManager")->AddComponent<InputManager>();
    manager->ButtonMap = ControlBindings::DefaultButtonMap();
  });
  const int slot = input->ConnectJoystick("Xbox 360 Wireless Controller");
  input->SetJoystickAxis(slot, GamepadAxis::RightTrigger, 0.7f);
  input->SetJoystickAxis(slot, GamepadAxis::LeftX, -0.4f);
  input->SetJoystickButton(slot, GamepadButton::South, true);
  world.Tick(1 / 60.0);
  float sink = 0.0f;
  for (auto _ : state) {
    manager->Update();
    sink += manager->GetAcceleration() + manager->GetHorizontalTurn() + manager->GetWheelie() +
            manager->GetHandbrake() + manager->GetNitro();
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_InputPass)->Unit(benchmark::kMicrosecond);

// One camera step following a moving target; range(0) is the angle, range(1)
// 1 when a street of 200 boxes stands beside the road for the pull-in to test.
static void BM_CameraStep(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  PhysicsSystem::Install(world);
  CameraManager* cams = nullptr;
  GameObject* target = nullptr;
  world.Batch([&] {
    target = world.CreateObject("Bike");
    cams = world.CreateObject("CameraManager")->AddComponent<CameraManager>();
    cams->MainCamera = world.CreateObject("MainCamera")->AddComponent<Camera>();
    cams->ActiveFollowTarget = &target->transform();
    cams->ObstacleLayerMask = state.range(1) ? kAllLayers : 0;
    for (int i = 0; state.range(1) && i < 200; ++i) {
      GameObject* box = world.CreateObject("Building");
      box->transform().SetPosition({(i % 2 ? 12.0f : -12.0f), 5.0f, static_cast<float>(i / 2) * 20.0f});
      box->AddComponent<BoxCollider>()->SetSize({10, 10, 10});
    }
  });
  cams->SetCameraAngle(static_cast<int>(state.range(0)), false);
  cams->SetCameraMode(CameraManager::CameraMode::Ingame);
  world.Tick(1 / 60.0);
  float z = 0.0f;
  for (auto _ : state) {
    z += 26.8f / 60.0f;  // 60 mph
    if (z > 1900.0f) z = 0.0f;
    target->transform().SetPosition({0.0f, 0.0f, z});
    cams->LateUpdate();
  }
}
BENCHMARK(BM_CameraStep)
    ->ArgsProduct({{CameraManager::kThirdPerson, CameraManager::kFar, CameraManager::kCinematic}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
