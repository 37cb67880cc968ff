// City generation, lane-network objects, geometry and whole map-scene load times.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapGeometryBuilder.h"
#include "content/maps/MapScenes.h"
#include "content/maps/MapTrafficBuilder.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/physics/PhysicsSystem.h"

static void BM_GenerateCity(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(content::CityGenerator::Generate(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GenerateCity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_BuildGeometry(benchmark::State& state) {
  const auto city = content::CityGenerator::Generate(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(content::MapGeometryBuilder::Build(city));
}
BENCHMARK(BM_BuildGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole play-time load of a map scene (generation, lane objects, geometry, props).
static void BM_LoadMapScene(benchmark::State& state) {
  for (auto _ : state) {
    engine::World world;
    benchmark::DoNotOptimize(content::MapScenes::Build(world, static_cast<int>(state.range(0))));
  }
}
BENCHMARK(BM_LoadMapScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same with the physics world taking every collider (the game's case): the
// first frame after the build is when the colliders reach the physics world.
static void BM_LoadMapSceneWithPhysics(benchmark::State& state) {
  for (auto _ : state) {
    engine::World world;
    engine::PhysicsSystem::Install(world);
    world.Batch([&] { content::MapScenes::Build(world, static_cast<int>(state.range(0))); });
    world.Tick(1.0 / 60.0);
  }
}
BENCHMARK(BM_LoadMapSceneWithPhysics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Baking the navigation mesh of the drivable surfaces (done once, then cached).
static void BM_BakeNavMesh(benchmark::State& state) {
  const auto city = content::CityGenerator::Generate(static_cast<int>(state.range(0)));
  const engine::Mesh drivable = content::MapGeometryBuilder::Drivable(city);
  engine::NavGeometry roads;
  roads.AddMesh(drivable.positions, drivable.indices);
  for (auto _ : state) benchmark::DoNotOptimize(engine::NavMeshBuilder::Bake(roads, engine::NavBakeSettings{}));
}
BENCHMARK(BM_BakeNavMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
