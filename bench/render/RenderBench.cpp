// Frames per second of the render-test scene (lit boxes, fog, sky, a particle
// burst, halos and an instanced block of 5,000 boxes) at 1280x720 in an
// offscreen context — Mesa's software renderer on a machine without a GPU.
// The null-backend case measures the CPU side alone: culling and batching.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/render_test/RenderTestScene.h"
#include "engine/core/World.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

void RunScene(benchmark::State& state, engine::RenderBackendKind kind) {
  static std::unique_ptr<engine::OffscreenContext> context;
  if (kind == engine::RenderBackendKind::OpenGL) {
    if (!context) context = engine::OffscreenContext::Create(kWidth, kHeight);
    if (!context) {
      state.SkipWithError("no OpenGL context");
      return;
    }
    context->MakeCurrent();
  }
  auto world = std::make_unique<engine::World>();
  engine::RenderSystem* renderer = engine::RenderSystem::Install(*world, kind, kWidth, kHeight);
  content::RenderTestScene::Register();
  world->BuildScene(content::RenderTestScene::kName);
  for (int i = 0; i < 10; ++i) world->Tick(1.0 / 60.0);
  renderer->WaitForDevice();
  for (auto _ : state) {
    world->Tick(1.0 / 60.0);
    renderer->WaitForDevice();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = renderer->stats().drawCalls;
  state.counters["instances"] = renderer->stats().instances;
  state.SetLabel(renderer->RendererString());
  world.reset();
}

void BM_RenderTestScene_GL(benchmark::State& state) { RunScene(state, engine::RenderBackendKind::OpenGL); }
void BM_RenderTestScene_CullAndBatchOnly(benchmark::State& state) { RunScene(state, engine::RenderBackendKind::Null); }

}  // namespace

BENCHMARK(BM_RenderTestScene_GL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RenderTestScene_CullAndBatchOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
