// The rider's per-frame cost: posing the figure from its parameters plus the
// IK pass that pins hands and feet to a bike (as BikeAnimation drives it),
// for one rider and for the whole catalogue's riders at once; and the skid
// mark mesh update at full length (every quad slot used), with the one or
// few sections a frame adds.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/models/PoliceBikeModels.h"
#include "content/models/RiderModel.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/Skidmarks.h"

namespace {

using engine::Vec3;

// Riders seated on bikes, the bikes' controllers off (their reading set by hand).
struct Riders {
  engine::World world;
  std::vector<BikeAnimation*> anims;
  explicit Riders(int count) {
    engine::Log::SetEchoToStderr(false);
    engine::PhysicsSystem::Install(world);
    engine::AnimationSystem::Install(world);
    world.Batch([&] {
      for (int i = 0; i < count; ++i) {
        engine::GameObject* bike = content::PoliceBikeModels::Build(world, static_cast<content::PoliceBikeModels::Style>(i % 6));
        bike->transform().SetPosition({static_cast<float>(i) * 3.0f, 0, 0});
        engine::GameObject* mainBody = world.CreateObject("MainBody", &bike->transform());
        mainBody->transform().SetLocalPosition({0, 0.33f, -0.76f});
        auto* control = bike->AddComponent<BikeControl>();
        control->SetEnabled(false);
        control->BikeSettings.MainBody = &mainBody->transform();
        control->Speed = 60;
        control->Steer = 0.5f;
        control->Grounded = true;
        anims.push_back(content::RiderModel::MountOn(*bike, *control));
      }
    });
    for (int i = 0; i < 10; ++i) world.Tick(1.0 / 60.0);
  }
};

// One frame's animation step: every rider posed and its hands and feet reached.
void BM_RiderAnimationAndIK(benchmark::State& state) {
  Riders riders(static_cast<int>(state.range(0)));
  auto* system = riders.world.GetSystem<engine::AnimationSystem>();
  float t = 0;
  for (auto _ : state) {
    t += 0.016f;
    for (BikeAnimation* a : riders.anims) a->SelfAnimator->SetFloat("right", std::sin(t));  // leaning to and fro
    system->Animate(riders.world);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("riders per frame");
}
BENCHMARK(BM_RiderAnimationAndIK)->Arg(1)->Arg(7);

// The after-frame mesh update with every quad slot of the mesh in use.
void BM_SkidmarksFullLength(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::World world;
  Skidmarks* marks = nullptr;
  world.Batch([&] { marks = world.CreateObject("Skidmarks")->AddComponent<Skidmarks>(); });
  int last = -1;
  float z = 0;
  for (int i = 0; i < marks->MaxMarks + 10; ++i) {
    last = marks->AddSkidMark({0, 0, z += 0.3f}, Vec3::Up(), 0.6f, last, 0.275f);
    marks->UpdateMesh();
  }
  const int perFrame = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int k = 0; k < perFrame; ++k) last = marks->AddSkidMark({0, 0, z += 0.3f}, Vec3::Up(), 0.6f, last, 0.275f);
    marks->UpdateMesh();
    benchmark::DoNotOptimize(marks->TrailMesh()->positions.data());
  }
  state.SetLabel("sections added per frame");
}
BENCHMARK(BM_SkidmarksFullLength)->Arg(1)->Arg(4);

}  // namespace
