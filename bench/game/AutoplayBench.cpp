// A ride of the game headless: a city with its traffic (Map1 with 300 cars,
// Map0 with 100), the catalogue's first bike on its real physics read through
// the input manager, and the autopilot touring the city on the bike. Per
// frame: the whole frame (mean and 99th percentile) and its parts — the
// traffic's passes, the autopilot's update, and the rest of the world's frame
// (physics, the bike, input, every other component). Also the resident memory
// once the scene is up, and the cost of one route on the city's lanes.
// (The game flow's screens, HUD and sound are not in this scene.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <numeric>
#include <unistd.h>

#include "content/maps/MapScenes.h"
#include "content/models/TrafficCarModels.h"
#include "content/vehicles/VehicleCatalogue.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/LaneRoutePlanner.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeControl.h"
#include "world/GameLayers.h"
#include "world/MapContents.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct RideScene {
  engine::World world;
  TrafficLaneManager* traffic = nullptr;
  MapContents* contents = nullptr;
  Autopilot* pilot = nullptr;
  content::BikeRig bike;

  RideScene(int mapId, int cars) {
    engine::Log::SetEchoToStderr(false);
    engine::Random::Shared().Seed(1234);
    world::GameLayers::NameAll();
    std::vector<engine::AxisBinding> axes = engine::DefaultAxisBindings();
    for (const char* name : {"Vertical_TouchInput", "Horizontal_TouchInput", "Lean_TouchInput", "Acceleration"})
      axes.push_back(engine::AxisBinding::Keys(name, {}, {}));
    engine::InputSystem::Install(world, {std::move(axes)});
    engine::PhysicsSystem::Install(world);
    world.time().fixedDeltaTime = 0.02f;
    world.Batch([&] {
      contents = content::MapScenes::Build(world, mapId)->GetComponent<MapContents>();
      traffic = world.CreateObject("Traffic")->AddComponent<TrafficLaneManager>();
      content::TrafficCarModels::Configure(*traffic);
      world.CreateObject("Input")->AddComponent<InputManager>();
    });
    const engine::Vec3 spawn = contents->FreeplaySpawn->Position() + engine::Vec3(0, 0.3f, 0);
    bike = content::VehicleCatalogue::BuildBike(world, 0, spawn);
    bike.root->transform().SetPositionAndRotation(spawn, contents->FreeplaySpawn->Rotation());
    bike.control->StandUpright();
    for (int i = 0; i < 3; ++i) world.Tick(kFrame);
    traffic->SetActiveMap(mapId);
    traffic->SetActiveVehicle(&bike.root->transform());
    for (int attempts = 0; traffic->TotalAIVehicles < cars && attempts < cars * 60; ++attempts) {
      traffic->SpawnRandomTrafficVehicle(-1, -1);
      if (attempts % 20 == 19) world.Tick(kFrame);
    }
    pilot = world.CreateObject("Autopilot")->AddComponent<Autopilot>();
    pilot->FollowMissions = false;
    pilot->SetVehicle(&bike.root->transform(), bike.body);
    pilot->SetLaneNetwork(&contents->TrafficData);
    pilot->RideFree(7);
    for (int i = 0; i < 60; ++i) world.Tick(kFrame);
    // From here the parts are run by hand to time them one by one.
    traffic->SetEnabled(false);
    pilot->SetEnabled(false);
  }
};

void RideFrames(benchmark::State& state, int mapId, int cars) {
  RideScene scene(mapId, cars);
  const double rss = ResidentMb();
  std::vector<double> frames;
  double trafficMs = 0, pilotMs = 0, restMs = 0;
  const engine::Vec3 start = scene.bike.root->transform().Position();
  float ridden = 0;
  engine::Vec3 last = start;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scene.traffic->RunFramePass(kFrame);
    scene.traffic->RunPhysicsPass(kFrame);
    const auto t1 = Clock::now();
    scene.pilot->Update();
    const auto t2 = Clock::now();
    scene.world.Tick(kFrame);
    const auto t3 = Clock::now();
    trafficMs += Ms(t0, t1);
    pilotMs += Ms(t1, t2);
    restMs += Ms(t2, t3);
    frames.push_back(Ms(t0, t3));
    state.SetIterationTime(Ms(t0, t3) / 1000.0);
    const engine::Vec3 p = scene.bike.root->transform().Position();
    ridden += engine::Vec3::Distance(p, last);
    last = p;
  }
  const double n = static_cast<double>(frames.size());
  std::sort(frames.begin(), frames.end());
  state.counters["cars"] = scene.traffic->TotalAIVehicles;
  state.counters["mean_ms"] = std::accumulate(frames.begin(), frames.end(), 0.0) / n;
  state.counters["p99_ms"] = frames[static_cast<size_t>(std::min(n - 1, n * 0.99))];
  state.counters["traffic_ms"] = trafficMs / n;
  state.counters["autopilot_ms"] = pilotMs / n;
  state.counters["rest_ms"] = restMs / n;
  state.counters["rss_mb"] = rss;
  state.counters["ridden_m"] = ridden;
  state.counters["routes"] = scene.pilot->RoutesPlanned();
  state.counters["crashed"] = scene.bike.control->Crashed ? 1 : 0;
}

void BM_RideMap1With300Cars(benchmark::State& state) { RideFrames(state, 1, 300); }
void BM_RideMap0With100Cars(benchmark::State& state) { RideFrames(state, 0, 100); }
// A minute of riding at 60 frames a second.
BENCHMARK(BM_RideMap1With300Cars)->Iterations(3600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RideMap0With100Cars)->Iterations(3600)->UseManualTime()->Unit(benchmark::kMillisecond);

// One route planned on Map1's lanes, from the spawn to the far side of the city.
void BM_RouteOnMap1(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::World world;
  MapContents* contents = content::MapScenes::Build(world, 1, false)->GetComponent<MapContents>();
  const autopilot::LaneRoutePlanner planner(contents->TrafficData);
  const engine::Vec3 from = contents->FreeplaySpawn->Position();
  const engine::Vec3 to = from + engine::Vec3(contents->MapSize * 0.3f, 0, contents->MapSize * 0.3f);
  size_t points = 0;
  for (auto _ : state) {
    const auto route = planner.Plan(from, contents->FreeplaySpawn->Forward(), to);
    points = route.points.size();
    benchmark::DoNotOptimize(route.length);
  }
  state.counters["lanes"] = static_cast<double>(planner.Nodes().size());
  state.counters["route_points"] = static_cast<double>(points);
}
BENCHMARK(BM_RouteOnMap1)->Unit(benchmark::kMillisecond);

}  // namespace
