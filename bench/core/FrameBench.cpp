// The cost of the frame loop itself: an empty frame, a frame with the input
// system's work, and frames with many components updating (a counter, or
// moving their transform), run headless on the virtual clock.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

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
  engine::InputSystem::Install(world);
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

namespace {

// A traffic car as the game spawns it: a root with a few parts, each with a
// component, and a routine on the root (a blinking indicator).
class Blinker : public engine::Component {
 public:
  void Start() override { StartRoutine(Blink()); }
  unsigned Phases() const override { return kUpdate; }
  void Update() override { on = !on; }
  bool on = false;

 private:
  engine::Routine Blink() {
    for (;;) co_await engine::WaitSeconds(0.5);
  }
};

engine::GameObject* MakeCar(engine::World& w) {
  engine::GameObject* car = w.CreateObject("TrafficCar");
  car->AddComponent<Blinker>();
  for (int i = 0; i < 5; ++i) w.CreateObject("Part", &car->transform())->AddComponent<Counter>();
  return car;
}

// Spawning and despawning `count` cars (6 objects, 6 components and a
// routine each) among a scene of 2,000 other objects with 500 routines.
void BM_SpawnAndDespawnCars(benchmark::State& state) {
  engine::World world;
  world.Batch([&] {
    for (int i = 0; i < 2000; ++i) {
      engine::GameObject* go = world.CreateObject("Scenery");
      if (i % 4 == 0) go->AddComponent<Blinker>();
    }
  });
  world.Tick(kFrame);
  const auto count = static_cast<int>(state.range(0));
  std::vector<engine::GameObject*> cars;
  for (auto _ : state) {
    cars.clear();
    for (int i = 0; i < count; ++i) cars.push_back(world.Instantiate(MakeCar));
    world.Tick(kFrame);  // their Starts and routines
    for (engine::GameObject* car : cars) world.Destroy(car);
    world.Tick(kFrame);  // the despawn
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["routines"] = static_cast<double>(world.RoutineCount());
}
BENCHMARK(BM_SpawnAndDespawnCars)->Arg(300)->Unit(benchmark::kMillisecond);

// Routines waiting on other routines' handles (an entry routine waiting for
// the map loader, a screen queue): each check looks the other routine up.
void BM_RoutinesAwaitingHandles(benchmark::State& state) {
  engine::World world;
  const auto count = static_cast<int>(state.range(0));
  struct Host : engine::Component {};
  Host* host = world.CreateObject("host")->AddComponent<Host>();
  auto forever = []() -> engine::Routine {
    for (;;) co_await engine::NextFrame();
  };
  auto waiter = [](engine::RoutineHandle h) -> engine::Routine { co_await h; };
  for (int i = 0; i < count; ++i) host->StartRoutine(waiter(host->StartRoutine(forever())));
  for (auto _ : state) world.Tick(kFrame);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RoutinesAwaitingHandles)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
