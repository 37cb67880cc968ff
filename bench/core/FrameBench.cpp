// The cost of the frame loop itself: an empty frame, a frame with the input
// system's work, and frames with many components updating (a counter, or
// moving their transform), run headless on the virtual clock.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"

namespace {

class Counter : public engine::Component {
 public:
  void Update() override { value += time().deltaTime; }
  unsigned Phases() const override { return kUpdate; }
  float value = 0.0f;
};

class Mover : public engine::Component {
 public:
  void Update() override { transform().Translate(engine::Vec3(0.0f, 0.0f, time().deltaTime)); }
  unsigned Phases() const override { return kUpdate; }
};

// Every callback phase, as a typical game component has.
class AllPhases : public engine::Component {
 public:
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++frames; }
  void LateUpdate() override { ++late; }
  long fixed = 0, frames = 0, late = 0;
};

constexpr double kFrame = 1.0 / 60.0;

void BM_EmptyFrame(benchmark::State& state) {
  engine::World world;
  for (auto _ : state) world.Tick(kFrame);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrame);

void BM_EmptyFrameWithInput(benchmark::State& state) {
  engine::World world;
  world.AddSystem(std::make_unique<engine::InputSystem>());
  for (auto _ : state) world.Tick(kFrame);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrameWithInput);

template <class C>
void BM_FrameWithUpdatingComponents(benchmark::State& state) {
  engine::World world;
  const auto count = static_cast<int>(state.range(0));
  world.Batch([&] {
    for (int i = 0; i < count; ++i) world.CreateObject(std::to_string(i))->AddComponent<C>();
  });
  world.Tick(kFrame);  // the Starts
  for (auto _ : state) world.Tick(kFrame);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["components"] = count;
}
BENCHMARK_TEMPLATE(BM_FrameWithUpdatingComponents, Counter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FrameWithUpdatingComponents, Mover)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FrameWithUpdatingComponents, AllPhases)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
