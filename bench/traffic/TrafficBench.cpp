// The traffic pass (every car's movement step of a frame plus one physics
// step's chase, the physics engine's own step excluded) on Map1 with a rider
// going through the traffic, per car-step (`us_per_car_step`) at the game's
// 300 cars and a stress scale of 100 to 3,000; and the frame costs of the
// level-entry fill (20 spawn attempts a frame, as the game spreads it), of
// the same fill from the car pool, and of the despawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapScenes.h"
#include "content/models/TrafficCarModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "traffic/TrafficLaneManager.h"
#include "traffic/TrafficLaneRider.h"
#include "traffic/LaneBezierHandler.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

int ObjectsBelow(const engine::Transform& t) {
  int n = 1;
  for (const engine::Transform* child : t.Children()) n += ObjectsBelow(*child);
  return n;
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct TrafficScene {
  engine::World world;
  TrafficLaneManager* traffic = nullptr;
  engine::GameObject* rider = nullptr;
  std::unique_ptr<TrafficLaneRider> ride;
  engine::PhysicsSystem* physics = nullptr;
  double spawnMs = 0.0;  // the worst frame's spawn calls alone

  explicit TrafficScene(int mapId, bool withRenderer = false) {
    engine::Log::SetEchoToStderr(false);
    engine::Random::Shared().Seed(1234);
    if (withRenderer) engine::RenderSystem::Install(world, {.backend = engine::RenderBackendKind::Null});
    physics = &engine::PhysicsSystem::Install(world);
    world.Batch([&] {
      content::MapScenes::Build(world, mapId);
      traffic = world.CreateObject("Traffic")->AddComponent<TrafficLaneManager>();
      content::TrafficCarModels::Configure(*traffic);
      rider = world.CreateObject("Rider");
    });
    for (int i = 0; i < 3; ++i) world.Tick(kFrame);  // the colliders join the physics world at its first step
    traffic->SetActiveMap(mapId);
    const content::CityData city = content::CityGenerator::Generate(mapId);
    ride = std::make_unique<TrafficLaneRider>(*traffic, rider->transform(), city.spawn.lane.road, city.spawn.lane.lane);
    ride->Ride(0.0f, 0.0f);
    traffic->SetActiveVehicle(&rider->transform());
  }

  float LaneMetres() const {
    float total = 0.0f;
    for (auto& road : traffic->ActiveMapTrafficData->RoadData)
      for (auto& lane : road.Lanes) total += lane.Bezier->GetLength(10);
    return total;
  }

  // Fills to `cars` with `perFrame` attempts a frame, ticking the world between; returns the worst frame (ms).
  double Fill(int cars, int perFrame, double* meanMs = nullptr) {
    double worst = 0.0, sum = 0.0;
    int frames = 0;
    for (int attempts = 0; traffic->TotalAIVehicles < cars && attempts < cars * 60;) {
      const auto t0 = Clock::now();
      for (int i = 0; i < perFrame && traffic->TotalAIVehicles < cars; ++i, ++attempts)
        traffic->SpawnRandomTrafficVehicle(-1, -1);
      const auto t1 = Clock::now();
      world.Tick(kFrame);
      const double ms = Ms(t0, Clock::now());
      spawnMs = std::max(spawnMs, Ms(t0, t1));
      worst = std::max(worst, ms);
      sum += ms;
      ++frames;
    }
    if (meanMs) *meanMs = frames ? sum / frames : 0.0;
    return worst;
  }

  // One frame of the traffic's own work, timed; the physics step after it is not.
  double Frame() {
    ride->Ride(kFrame, 20.0f);
    const auto t0 = Clock::now();
    traffic->RunFramePass(kFrame);
    traffic->RunPhysicsPass(kFrame);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    physics->FixedStep(world, kFrame);
    return seconds;
  }
};

void BM_TrafficPass(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  TrafficScene scene(1);
  // The stress fills need a shorter gap to fit on Map1's lanes at all.
  scene.traffic->DistanceBetweenVehicles = std::min(15.0f, scene.LaneMetres() / (cars * 3.0f));
  scene.Fill(cars, 200);
  scene.traffic->SetEnabled(false);  // the passes are run by hand below
  for (int i = 0; i < 120; ++i) scene.Frame();
  double total = 0.0;
  long frames = 0;
  for (auto _ : state) {
    const double s = scene.Frame();
    state.SetIterationTime(s);
    total += s;
    ++frames;
  }
  const int placed = scene.traffic->TotalAIVehicles;
  const auto summary = scene.traffic->GetTrafficSummary();
  state.counters["cars"] = placed;
  state.counters["near_cars"] = [&] {
    int n = 0;
    for (auto& road : scene.traffic->ActiveMapTrafficData->RoadData)
      for (auto& lane : road.Lanes)
        for (auto& rec : lane.ActiveAIVehicles) n += rec.CalculationMode <= 2;
    return n;
  }();
  state.counters["moving"] = summary.moving;
  state.counters["us_per_car_step"] = total * 1e6 / (static_cast<double>(frames) * placed);
}
BENCHMARK(BM_TrafficPass)->Arg(300)->Arg(100)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole frame of the world (null renderer, physics, every component) with
// Map1's 300 cars and the rider going through them, next to the same frame
// without traffic: the difference is what traffic costs a frame in all.
void BM_WholeFrame(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  TrafficScene scene(1, true);
  scene.Fill(cars, 20);
  engine::GameObject* camera = scene.world.CreateObject("Camera");
  camera->AddComponent<engine::Camera>();
  for (int i = 0; i < 120; ++i) {
    scene.ride->Ride(kFrame, 20.0f);
    scene.world.Tick(kFrame);
  }
  for (auto _ : state) {
    scene.ride->Ride(kFrame, 20.0f);
    camera->transform().SetPositionAndRotation(scene.rider->transform().Position() + engine::Vec3(0, 3, -6),
                                               scene.rider->transform().Rotation());
    scene.world.Tick(kFrame);
  }
  state.counters["cars"] = scene.traffic->TotalAIVehicles;
}
BENCHMARK(BM_WholeFrame)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

// The level entry's fill of 300 cars, from nothing and again from the pool,
// and the despawn that ends a level (the pool switches its cars off a few a frame).
void BM_FillAndDespawn(benchmark::State& state) {
  for (auto _ : state) {
    TrafficScene scene(1);
    double mean = 0.0, refillMean = 0.0;
    const double fresh = scene.Fill(300, 20, &mean);
    for (int i = 0; i < 60; ++i) scene.world.Tick(kFrame);
    auto t0 = Clock::now();
    scene.traffic->DespawnAllTraffic();
    scene.world.Tick(kFrame);
    const double despawn = Ms(t0, Clock::now());
    double worstOff = 0.0;
    for (int i = 0; i < 30; ++i) {
      t0 = Clock::now();
      scene.world.Tick(kFrame);
      worstOff = std::max(worstOff, Ms(t0, Clock::now()));
    }
    const double pooled = scene.Fill(300, 20, &refillMean);
    state.counters["fill_frame_max_ms"] = fresh;
    state.counters["fill_spawns_max_ms"] = scene.spawnMs;
    state.counters["fill_frame_mean_ms"] = mean;
    state.counters["refill_frame_max_ms"] = pooled;
    state.counters["refill_frame_mean_ms"] = refillMean;
    state.counters["despawn_frame_ms"] = despawn;
    state.counters["switch_off_frame_max_ms"] = worstOff;
    state.counters["objects_per_car"] = ObjectsBelow(scene.traffic->CarObjects.front().VehicleObj->transform());
  }
}
BENCHMARK(BM_FillAndDespawn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
