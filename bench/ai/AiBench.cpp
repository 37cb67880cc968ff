// Pursuit driver benchmarks: a suspect car lapping a looping route on a
// 1 km grid of roads (whole frames with physics, the driver's own per-frame
// decisions, the cast fan), the route query it makes at every waypoint (two
// nearest points and a path, on Map0's navigation mesh), and building a
// mission route from the lane network.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "content/main/PursuitTemplates.h"
#include "content/maps/CityGenerator.h"
#include "content/maps/MapGeometryBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "traffic/NavAgentTest.h"
#include "world/GameLayers.h"

using engine::Vec3;

namespace {

constexpr float kStep = 0.02f;

// A world with a grid of 12 m roads every 200 m over 1 km and a suspect car
// lapping the outer ring, already up to speed.
struct GridWorld {
  engine::World world;
  NavAgentTest* car = nullptr;
  engine::NavigationSystem* nav = nullptr;

  GridWorld() {
    engine::PhysicsSystem::Install(world);
    nav = &engine::NavigationSystem::Install(world);
    world.time().fixedDeltaTime = kStep;
    engine::NavGeometry g;
    for (float c = 0; c <= 1000; c += 200) {
      g.AddRectangle(c - 6, -6, c + 6, 1006, 0);
      g.AddRectangle(-6, c - 6, 1006, c + 6, 0);
    }
    engine::NavBakeSettings settings;
    settings.tileSize = 64;
    nav->Add("Grid", engine::NavMeshBuilder::Bake(g, settings));
    nav->SetActive("Grid");
    const std::vector<Vec3> ring = {{0, 0, 0}, {0, 0, 1000}, {1000, 0, 1000}, {1000, 0, 0}, {0, 0, 0}};
    world.Batch([&] {
      engine::GameObject* ground = world.CreateObject("Ground");
      ground->SetLayer(world::GameLayers::kRoad);
      ground->transform().SetPosition({500, -0.5f, 500});
      ground->AddComponent<engine::BoxCollider>(Vec3{1200, 1, 1200});
      car = world.Instantiate(content::PursuitTemplates::OnRoute(content::PursuitTemplates::SuspectCar(), ring, true))
                ->GetComponent<NavAgentTest>();
    });
    for (int i = 0; i < 500; ++i) world.Tick(kStep);
  }
};

void BM_SuspectFrameWithPhysics(benchmark::State& state) {
  GridWorld w;
  for (auto _ : state) w.world.Tick(kStep);
  state.counters["mph"] = w.car->Speed;
}
BENCHMARK(BM_SuspectFrameWithPhysics)->Unit(benchmark::kMicrosecond);

// The driver's per-frame work alone: route following, inputs, one cast.
void BM_DriverUpdate(benchmark::State& state) {
  GridWorld w;
  for (auto _ : state) w.car->Update();
}
BENCHMARK(BM_DriverUpdate)->Unit(benchmark::kMicrosecond);

// The whole fan, one sphere cast per ray (13): what a full refresh costs.
void BM_CastFanRefresh(benchmark::State& state) {
  GridWorld w;
  const int rays = static_cast<int>(w.car->RaycastHitDistance.size());
  for (auto _ : state)
    for (int i = 0; i < rays; ++i) w.car->UpdateRaycast();
  state.counters["rays"] = rays;
}
BENCHMARK(BM_CastFanRefresh)->Unit(benchmark::kMicrosecond);

struct Map0 {
  content::CityData city = content::CityGenerator::Generate(0);
  std::unique_ptr<engine::NavMesh> mesh;
  content::PursuitRoute route;
  Map0() {
    engine::Log::SetEchoToStderr(false);
    const engine::Mesh drivable = content::MapGeometryBuilder::Drivable(city);
    engine::NavGeometry g;
    g.AddMesh(drivable.positions, drivable.indices);
    mesh = engine::NavMeshBuilder::Bake(g, engine::NavBakeSettings{});
    content::RouteRequest request;
    request.junctions = 4;
    request.minLength = 1500;
    route = content::PursuitRoutes::Build(city, mesh.get(), city.spawn.position, request);
  }
};
Map0& TheMap() {
  static Map0 map;
  return map;
}

// What the driver asks at each waypoint: both ends snapped to the mesh
// within 50 m, then a path between them.
void BM_RouteQuery(benchmark::State& state) {
  Map0& map = TheMap();
  const auto& wp = map.route.waypoints;
  size_t i = 1;
  for (auto _ : state) {
    engine::NavHit a, b;
    engine::NavPath path;
    map.mesh->FindNearestPoint(wp[i - 1], 50, a);
    map.mesh->FindNearestPoint(wp[i], 50, b);
    map.mesh->CalculatePath(a.position, b.position, path);
    benchmark::DoNotOptimize(path.corners.data());
    i = i + 1 < wp.size() ? i + 1 : 1;
  }
  state.counters["waypoints"] = static_cast<double>(wp.size());
}
BENCHMARK(BM_RouteQuery)->Unit(benchmark::kMicrosecond);

// A mission's route of four junctions and 1.5 km from the lane network.
void BM_RouteBuild(benchmark::State& state) {
  Map0& map = TheMap();
  content::RouteRequest request;
  request.junctions = 4;
  request.minLength = 1500;
  for (auto _ : state) {
    content::PursuitRoute route = content::PursuitRoutes::Build(map.city, map.mesh.get(), map.city.spawn.position, request);
    benchmark::DoNotOptimize(route.waypoints.data());
  }
}
BENCHMARK(BM_RouteBuild)->Unit(benchmark::kMillisecond);

}  // namespace
