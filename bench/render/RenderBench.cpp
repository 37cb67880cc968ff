// Frames per second of the render-test scene (lit boxes, fog, sky, a particle
// burst, halos and an instanced block of 5,000 boxes) at 1280x720 in an
// offscreen context — Mesa's software renderer on a machine without a GPU.
// The null-backend case measures the CPU side alone: culling and batching.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "content/render_test/RenderTestScene.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"

namespace {

// The offscreen context and each world's framebuffer both take this size, so the frame the
// renderer lays out matches the surface it draws to.
constexpr int kWidth = 1280, kHeight = 720;

// The OpenGL cases share one offscreen context, made on first use; false
// (and the case skipped) when none can be made here.
bool PrepareBackend(benchmark::State& state, engine::RenderBackendKind kind) {
  // The null backend needs no context, so the CPU-only cases still run on a machine where none can
  // be made.
  if (kind != engine::RenderBackendKind::OpenGL) return true;
  // The static is initialised once per process. If that one attempt fails, the null pointer stays,
  // and each later OpenGL case is skipped instead of trying again.
  static std::unique_ptr<engine::OffscreenContext> context = engine::OffscreenContext::Create(kWidth, kHeight);
  if (!context) {
    state.SkipWithError("no OpenGL context");
    return false;
  }
  context->MakeCurrent();
  return true;
}

void RunScene(benchmark::State& state, engine::RenderBackendKind kind) {
  // The skip is already recorded on the state, so returning before the timing loop is enough.
  if (!PrepareBackend(state, kind)) return;
  auto world = std::make_unique<engine::World>();
  engine::RenderSystem* renderer = &engine::RenderSystem::Install(
      *world, {.backend = kind, .framebufferWidth = kWidth, .framebufferHeight = kHeight});
  content::RenderTestScene::Register();
  world->BuildScene(content::RenderTestScene::kName);
  // These ten frames run before timing starts, which keeps the cost of the first frames out of the
  // result.
  for (int i = 0; i < 10; ++i) world->Tick(1.0 / 60.0);
  // Waiting here keeps work left from the warm-up from being charged to the first timed frame. The
  // wait inside the loop likewise makes each iteration pay for its own frame.
  renderer->WaitForDevice();
  for (auto _ : state) {
    world->Tick(1.0 / 60.0);
    renderer->WaitForDevice();
  }
  // kIsRate divides the count by the measured time: 300 iterations in 3 seconds show as 100 fps.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = renderer->stats().drawCalls;
  state.counters["instances"] = renderer->stats().instances;
  state.SetLabel(renderer->RendererString());
  // The renderer was installed into this world, so the counters and the label are read from it
  // before the world goes.
  world.reset();
}

// A street: two rows of extruded buildings and 300 cars, each car built
// from its own six parts (body, cabin, four wheels) in one of five paints,
// the way content builds models in code.
void BuildStreet(engine::World& w) {
  using namespace engine;
  GameObject* cam = w.CreateObject("Camera");
  cam->transform().SetPosition({0, 4, -10});
  cam->transform().SetRotation(Quat::Euler(6, 0, 0));
  // The cars end at z = 671 but the buildings run on to z = 1092, so the last buildings lie beyond
  // this far plane and are there to be culled.
  cam->AddComponent<Camera>()->farClipPlane = 800;
  // Each call makes one material, and the parts share it by pointer. The whole street has eight:
  // five paints, tyre, wall and road.
  auto paint = [](uint32_t rgb) {
    auto m = std::make_shared<Material>();
    m->baseColor = Color::FromRgb(rgb);
    return m;
  };
  const MaterialPtr paints[] = {paint(0xC03030), paint(0x3050C0), paint(0xE0E0E0), paint(0x202020), paint(0xD0B030)};
  const MaterialPtr tyre = paint(0x151515), wall = paint(0x9A9088), road = paint(0x3A3A3E);
  GameObject* ground = w.CreateObject("Road");
  ground->AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Plane(40, 1200)), road);
  // Buildings come in pairs facing each other: i = 0 and 1 stand at z = 0, i = 78 and 79 at z =
  // 1092.
  for (int i = 0; i < 80; ++i) {
    const float side = i % 2 ? 14.0f : -14.0f, z = static_cast<float>(i / 2) * 28.0f;
    // Since 37 and 30 share no factor, the heights take all 30 values from 12 to 41 before
    // repeating; i = 1 gives 19.
    const float h = 12.0f + static_cast<float>((i * 37) % 30);
    GameObject* b = w.CreateObject("Building");
    b->transform().SetPosition({side, 0, z});
    b->AddComponent<MeshRenderer>(
        std::make_shared<Mesh>(MeshBuilder::Extrude({{-6, -10}, {6, -10}, {6, 10}, {-6, 10}}, h)), wall);
  }
  for (int i = 0; i < 300; ++i) {
    GameObject* car = w.CreateObject("Car");
    // Four columns at x = -5.25, -1.75, 1.75 and 5.25, with rows 9 apart; car 299 is in row 74, at
    // z = 671.
    car->transform().SetPosition({(i % 4) * 3.5f - 5.25f, 0, 5.0f + static_cast<float>(i / 4) * 9.0f});
    // Every part gets a Mesh object of its own, even where shapes are equal, so 300 cars bring
    // 1,800 meshes. Sharing them here would change what the batching has to deal with.
    auto part = [&](Mesh mesh, const MaterialPtr& mat, const Vec3& at) {
      GameObject* p = w.CreateObject("Part", &car->transform());
      p->transform().SetLocalPosition(at);
      p->AddComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(mesh)), mat);
    };
    const MaterialPtr& body = paints[i % 5];
    part(MeshBuilder::Box({1.8f, 0.7f, 4.2f}), body, {0, 0.7f, 0});
    part(MeshBuilder::Box({1.6f, 0.6f, 2.2f}), body, {0, 1.35f, -0.2f});
    // Odd k is the +x side and k below 2 the +z end, so k = 0 sits at (-0.9, 1.3) and k = 3 at
    // (0.9, -1.3).
    for (int k = 0; k < 4; ++k)
      part(MeshBuilder::Cylinder(0.35f, 0.25f, 14), tyre, {k % 2 ? 0.9f : -0.9f, 0.35f, k < 2 ? 1.3f : -1.3f});
  }
}

void RunStreet(benchmark::State& state, engine::RenderBackendKind kind) {
  if (!PrepareBackend(state, kind)) return;
  auto world = std::make_unique<engine::World>();
  engine::RenderSystem* renderer = &engine::RenderSystem::Install(
      *world, {.backend = kind, .framebufferWidth = kWidth, .framebufferHeight = kHeight});
  // The build creates 2,182 objects: camera, road, 80 buildings, 300 cars and their 1,800 parts.
  world->Batch([&] { BuildStreet(*world); });
  for (int i = 0; i < 5; ++i) world->Tick(1.0 / 60.0);
  renderer->WaitForDevice();
  for (auto _ : state) {
    world->Tick(1.0 / 60.0);
    renderer->WaitForDevice();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = renderer->stats().drawCalls;
  state.counters["instances"] = renderer->stats().instances;
  world.reset();
}

// Traffic coming and going: 300 cars of six parts each spawned, drawn for
// two frames and despawned, over and over. The time is one wave; the
// counter is what the device holds at the end (it must not grow).
void BM_TrafficWave300Cars_GL(benchmark::State& state) {
  using namespace engine;
  if (!PrepareBackend(state, RenderBackendKind::OpenGL)) return;
  auto world = std::make_unique<World>();
  RenderSystem* renderer = &RenderSystem::Install(
      *world, {.backend = RenderBackendKind::OpenGL, .framebufferWidth = kWidth, .framebufferHeight = kHeight});
  GameObject* cam = world->CreateObject("Camera");
  cam->transform().SetPosition({0, 4, -10});
  cam->transform().SetRotation(Quat::Euler(6, 0, 0));
  cam->AddComponent<Camera>()->farClipPlane = 800;
  // Both materials outlive the waves, so only objects and meshes come and go.
  auto body = std::make_shared<Material>(), tyre = std::make_shared<Material>();
  body->useVertexColors = true;
  // Runs on across waves, so colours differ from one wave to the next. As 97 and 89 are both
  // prime, a paint repeats only after 8,633 cars.
  int serial = 0;
  size_t most = 0;
  for (auto _ : state) {
    std::vector<GameObject*> cars;
    world->Batch([&] {
      for (int i = 0; i < 300; ++i, ++serial) {
        GameObject* car = world->CreateObject("Car");
        car->transform().SetPosition({(i % 4) * 3.5f - 5.25f, 0, 5.0f + static_cast<float>(i / 4) * 9.0f});
        auto part = [&](Mesh mesh, const MaterialPtr& mat, const Vec3& at) {
          GameObject* p = world->CreateObject("Part", &car->transform());
          p->transform().SetLocalPosition(at);
          p->AddComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(mesh)), mat);
        };
        // Paint in the vertex colours: every body its own mesh.
        const Color paint{static_cast<float>(serial % 97) / 96.0f, 0.3f, static_cast<float>(serial % 89) / 88.0f, 1};
        part(MeshBuilder::Box({1.8f, 0.7f, 4.2f}, {}, paint), body, {0, 0.7f, 0});
        part(MeshBuilder::Box({1.6f, 0.6f, 2.2f}, {}, paint), body, {0, 1.35f, -0.2f});
        for (int k = 0; k < 4; ++k)
          part(MeshBuilder::Cylinder(0.35f, 0.25f, 14), tyre, {k % 2 ? 0.9f : -0.9f, 0.35f, k < 2 ? 1.3f : -1.3f});
        cars.push_back(car);
      }
    });
    world->Tick(1.0 / 60.0);
    world->Tick(1.0 / 60.0);
    // Sampled after the wave is drawn and before its cars are destroyed, to catch the count at its
    // height.
    most = std::max(most, renderer->DeviceMeshCount());
    for (GameObject* car : cars) world->Destroy(car);
    // This tick and the wait are timed too, so a wave's time includes the frame that follows the
    // despawn.
    world->Tick(1.0 / 60.0);
    renderer->WaitForDevice();
  }
  // Untimed frames that give the renderer time to let go of the last wave's meshes before the
  // final count is read.
  for (int i = 0; i < 70; ++i) world->Tick(1.0 / 60.0);
  state.counters["peakDeviceMeshes"] = static_cast<double>(most);
  state.counters["deviceMeshesAfter"] = static_cast<double>(renderer->DeviceMeshCount());
  world.reset();
}

void BM_Street300Cars_GL(benchmark::State& state) { RunStreet(state, engine::RenderBackendKind::OpenGL); }
void BM_Street300Cars_CullAndBatchOnly(benchmark::State& state) { RunStreet(state, engine::RenderBackendKind::Null); }

void BM_RenderTestScene_GL(benchmark::State& state) { RunScene(state, engine::RenderBackendKind::OpenGL); }
void BM_RenderTestScene_CullAndBatchOnly(benchmark::State& state) { RunScene(state, engine::RenderBackendKind::Null); }

}  // namespace

// Wall time is used because a frame's work on the device or on other threads would not show in
// this thread's CPU time.
BENCHMARK(BM_RenderTestScene_GL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RenderTestScene_CullAndBatchOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Street300Cars_GL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TrafficWave300Cars_GL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Street300Cars_CullAndBatchOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
