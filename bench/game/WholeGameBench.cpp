// The whole game headless, as the program runs it (app::App with the main
// scene, both cities, the sound bank, the game's own traffic fill): the
// start-up to the bike selection screen, a level entry from the button to the
// Ingame screen (paced at 60 frames a second, as the entry's waits are real
// time), then free ride with the autopilot (--autoplay) touring the city on
// the bike through the player's inputs. Per frame: the mean and 99th
// percentile of the world's frame and its phases (World::FrameTiming), per
// engine system; the resident memory (VmRSS, VmHWM) and the heap in use once
// the traffic is full.
#include <benchmark/benchmark.h>
#include <malloc.h>  // mallinfo2: the heap in use

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "BenchClock.h"
#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/core/SystemOrder.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleManager.h"

namespace {

using bench_clock::Clock;
using bench_clock::Ms;
using bench_clock::Quantile;
using bench_clock::ThreadCpuMs;
using Timing = engine::World::FrameTiming;

// The heap's bytes in use, in MB (what the game holds, apart from the pages
// the C library keeps free and the code).
double HeapInUseMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// VmRSS and VmHWM of this process, in MB.
std::pair<double, double> ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  double rss = 0, hwm = 0;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stod(line.substr(6)) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::stod(line.substr(6)) / 1024.0;
  }
  return {rss, hwm};
}

const char* SystemName(const engine::EngineSystem* s) {
  switch (s->Order()) {
    case engine::system_order::kInput: return "input";
    case engine::system_order::kPhysics: return "physics";
    case engine::system_order::kAnimation: return "animation";
    case engine::system_order::kUi: return "ui";
    case engine::system_order::kRender: return "render submission";
    case engine::system_order::kAudio: return "audio";
    case engine::system_order::kWindow: return "window";
    default: return typeid(*s).name();
  }
}

// One column of per-frame samples with a name.
struct Series {
  Series(std::string n) : name(std::move(n)) {}  // NOLINT: made from its name in tables
  std::string name;
  std::vector<double> ms;
  double Mean() const { return ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
};

// Metres the active bike covers on the ground, frame to frame.
class RideMeter {
 public:
  void Frame() {
    VehicleData* vehicle = VehicleManager::Instance ? VehicleManager::Instance->GetActiveVehicle() : nullptr;
    if (!vehicle || !vehicle->BikeScript) return;
    const engine::Vec3 p = vehicle->BikeScript->transform().Position();
    // A respawn or the map's wrap is a jump, not a ride.
    if (last_) {
      const float dx = p.x - last_->x, dz = p.z - last_->z;
      const float step = std::sqrt(dx * dx + dz * dz);
      if (step < 5.0f) ridden_ += step;
    }
    last_ = p;
  }
  float ridden() const { return ridden_; }

 private:
  std::optional<engine::Vec3> last_;
  float ridden_ = 0;
};

void PrintTable(const char* title, const std::vector<Series>& columns) {
  std::printf("\n%s\n%-28s %10s %10s %10s\n", title, "phase", "mean ms", "p99 ms", "max ms");
  for (const Series& s : columns)
    std::printf("%-28s %10.3f %10.3f %10.3f\n", s.name.c_str(), s.Mean(), Quantile(s.ms, 0.99),
                s.ms.empty() ? 0.0 : *std::max_element(s.ms.begin(), s.ms.end()));
  std::fflush(stdout);
}

void WholeGame(benchmark::State& state, int map) {
  engine::Log::SetEchoToStderr(false);
  app::AppOptions options;
  options.headless = true;
  options.seed = 1234;
  options.autoplay = true;  // the autopilot tours the city on the bike, through the player's inputs
  const auto t0 = Clock::now();
  auto game = std::make_unique<app::App>(options);
  if (!game->Start()) {
    state.SkipWithError(game->Error().c_str());
    return;
  }
  const double startMs = Ms(t0, Clock::now());
  // Start-up: until the bike selection screen is shown.
  long frames = 0;
  while (!(ScreenManager::Instance && ScreenManager::Instance->IsScreenActive(ScreenType::BikeSelect) &&
           !ScreenManager::Instance->isProcessingScreens) &&
         frames < 600) {
    game->Frame();
    ++frames;
  }
  const double toBikeSelectMs = Ms(t0, Clock::now());
  const long bikeSelectFrames = frames;
  // The cities finish loading beside the menus (paced, as the game runs).
  const auto loadStart = Clock::now();
  while (!GameManager::Instance->IsMapsReady && frames < 3000) {
    const auto f = Clock::now();
    game->Frame();
    ++frames;
    std::this_thread::sleep_until(f + std::chrono::microseconds(16667));
  }
  const double mapsReadyMs = Ms(loadStart, Clock::now());
  // Level entry: the button's call to the Ingame screen, at 60 frames a second.
  GameManager::Instance->SkipControlSelection = true;
  const auto entry = Clock::now();
  GameManager::Instance->StartLevel(map);
  long entryFrames = 0;
  double entryLongestMs = 0;
  while (!ScreenManager::Instance->IsScreenTopmost(ScreenType::Ingame) && entryFrames < 1200) {
    const auto f = Clock::now();
    game->Frame();
    ++entryFrames;
    entryLongestMs = std::max(entryLongestMs, Ms(f, Clock::now()));
    if (std::getenv("SR_BENCH_ENTRY"))
      std::fprintf(stderr, "entry frame %ld: %.1f ms, %d cars\n", entryFrames, Ms(f, Clock::now()),
                   TrafficLaneManager::Instance ? TrafficLaneManager::Instance->TotalAIVehicles : -1);
    std::this_thread::sleep_until(f + std::chrono::microseconds(16667));
  }
  const double entryMs = Ms(entry, Clock::now());

  engine::World& world = game->world();
  RideMeter rider;
  // Settle for two seconds of riding before measuring.
  for (int i = 0; i < 120; ++i) game->Frame();
  const auto [rss, hwm] = ResidentMb();
  const double heap = HeapInUseMb();

  Timing timing;
  world.SetFrameTiming(&timing);
  Series cpu{"whole frame, thread CPU"};
  std::vector<Series> phases = {{"whole frame"},      {"input (begin frame)"}, {"fixed: FixedUpdate"},
                                {"fixed: physics step"}, {"fixed: routines"},    {"Update"},
                                {"routines"},         {"animation and IK"},    {"LateUpdate"},
                                {"render phase"},     {"end of frame"}};
  std::vector<Series> systems;
  long steps = 0;
  for (auto _ : state) {
    const double cpu0 = ThreadCpuMs();
    game->Frame();
    cpu.ms.push_back(ThreadCpuMs() - cpu0);
    rider.Frame();
    state.SetIterationTime(timing.total / 1000.0);
    const double values[] = {timing.total,     timing.beginFrame, timing.fixedComponents, timing.fixedSystems,
                             timing.fixedRoutines, timing.update, timing.routines,        timing.animation,
                             timing.lateUpdate,  timing.render,   timing.endOfFrame};
    for (size_t i = 0; i < phases.size(); ++i) phases[i].ms.push_back(values[i]);
    if (systems.empty())
      for (const auto& s : timing.systems) systems.push_back({SystemName(s.system)});
    for (size_t i = 0; i < systems.size() && i < timing.systems.size(); ++i) {
      const auto& s = timing.systems[i];
      systems[i].ms.push_back(s.beginFrame + s.fixedStep + s.animate + s.render + s.endFrame);
    }
    steps += timing.fixedSteps;
  }
  world.SetFrameTiming(nullptr);
  const TrafficLaneManager::TrafficSummary traffic = TrafficLaneManager::Instance->GetTrafficSummary();
  const int cars = TrafficLaneManager::Instance->TotalAIVehicles;

  char title[256];
  std::snprintf(title, sizeof title, "Map%d, %d cars, %zu frames (%.2f fixed steps a frame): the world's phases", map,
                cars, phases[0].ms.size(), static_cast<double>(steps) / static_cast<double>(phases[0].ms.size()));
  phases.insert(phases.begin(), cpu);
  PrintTable(title, phases);
  PrintTable("... the engine systems (all their phases)", systems);
  std::printf("start-up: App::Start %.0f ms, bike selection shown %.0f ms (%ld frames); cities ready %.0f ms later\n",
              startMs, toBikeSelectMs, bikeSelectFrames, mapsReadyMs);
  std::printf("level entry (button to Ingame, paced 60 fps): %.0f ms, %ld frames, longest frame %.1f ms\n", entryMs,
              entryFrames, entryLongestMs);
  std::printf("resident: VmRSS %.0f MB, VmHWM %.0f MB, heap in use %.0f MB; ridden %.0f m, %d moving of %d cars\n",
              rss, hwm, heap, rider.ridden(), traffic.moving, cars);
  if (const auto* render = world.GetSystem<engine::RenderSystem>()) {
    const auto& r = render->stats();
    std::printf("render (last frame): %d cameras, %d draw calls, %d mesh batches, %d instances, %d visible, %d culled\n",
                r.cameras, r.drawCalls, r.meshDraws, r.instances, r.visibleRenderers, r.culledRenderers);
  }
  std::fflush(stdout);

  state.counters["cars"] = cars;
  state.counters["cpu_mean_ms"] = cpu.Mean();
  state.counters["cpu_p99_ms"] = Quantile(cpu.ms, 0.99);
  state.counters["mean_ms"] = phases[1].Mean();
  state.counters["p99_ms"] = Quantile(phases[1].ms, 0.99);
  state.counters["startup_ms"] = toBikeSelectMs;
  state.counters["entry_ms"] = entryMs;
  state.counters["rss_mb"] = rss;
  state.counters["hwm_mb"] = hwm;
  state.counters["heap_mb"] = heap;
  state.counters["ridden_m"] = rider.ridden();
  game->Shutdown();
}

void BM_WholeGameMap1(benchmark::State& state) { WholeGame(state, 1); }
void BM_WholeGameMap0(benchmark::State& state) { WholeGame(state, 0); }
// A minute of free ride at 60 frames a second each.
BENCHMARK(BM_WholeGameMap1)->Iterations(3600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeGameMap0)->Iterations(3600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
