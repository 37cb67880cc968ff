// One physics step of a city scene: 300 kinematic traffic cars chasing lane
// targets over a road mesh, one bike on two wheels and one AI car on four.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"

using namespace engine;

namespace {

GameObject* Vehicle(World& w, const char* name, const Vec3& pos, int wheels) {
  GameObject* o = w.CreateObject(name);
  o->transform().SetPosition(pos);
  o->AddComponent<BoxCollider>(Vec3{1.8f, 0.6f, 4})->SetCenter({0, 0.3f, 0});
  auto* rb = o->AddComponent<RigidBody>();
  rb->SetMass(wheels == 2 ? 250.0f : 1200.0f);
  if (wheels == 2) rb->SetConstraints(kFreezeRotationZ);
  for (int i = 0; i < wheels; ++i) {
    GameObject* wo = w.CreateObject("W", &o->transform());
    const float x = wheels == 2 ? 0.0f : (i % 2 ? 0.8f : -0.8f);
    wo->transform().SetLocalPosition({x, 0, i < wheels / 2 ? 1.4f : -1.4f});
    auto* wc = wo->AddComponent<WheelCollider>();
    wc->SetRadius(0.35f);
    wc->SetSuspensionDistance(0.25f);
    wc->SetMotorTorque(i >= wheels / 2 ? 200.0f : 0.0f);
  }
  return o;
}

// state.range(0): static building boxes around the roads; state.range(1): how
// many of the cars are parked out of range (kinematic, collisions off, all on
// one spot below the map, as far traffic is).
void BM_CityStep(benchmark::State& state) {
  World world;
  auto* physics = &PhysicsSystem::Install(world);
  // A 1.2 km road grid as one mesh.
  std::vector<Vec3> v;
  std::vector<int> idx;
  const int n = 60;
  const float cell = 20.0f;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) v.push_back({(x - n / 2) * cell, 0, (z - n / 2) * cell});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const int a = z * (n + 1) + x;
      idx.insert(idx.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
    }
  world.CreateObject("Road")->AddComponent<MeshCollider>(std::move(v), std::move(idx));
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* b = world.CreateObject("Building");
    b->transform().SetPosition({(i % 60) * 20.0f - 600 + 10, 10, (i / 60) * 20.0f - 600 + 10});
    b->AddComponent<BoxCollider>(Vec3{12, 20, 12});
  }
  std::vector<RigidBody*> cars;
  for (int i = 0; i < 300; ++i) {
    GameObject* c = world.CreateObject("Traffic");
    c->transform().SetPosition({(i % 20) * 25.0f - 250, 0.1f, (i / 20) * 30.0f - 250});
    c->AddComponent<BoxCollider>(Vec3{1.8f, 1.4f, 4.2f})->SetCenter({0, 0.7f, 0});
    auto* rb = c->AddComponent<RigidBody>();
    rb->SetKinematic(true);
    rb->SetUseGravity(false);
    if (i < state.range(1)) {
      rb->SetDetectCollisions(false);
      c->transform().SetPosition({0, -10000, 0});
    } else {
      cars.push_back(rb);
    }
  }
  Vehicle(world, "Bike", {5, 1, 300}, 2);
  Vehicle(world, "AI", {-5, 1, 300}, 4);
  const float dt = 0.016f;
  for (int i = 0; i < 30; ++i) physics->FixedStep(world, dt);
  float t = 0;
  for (auto _ : state) {
    t += dt;
    for (size_t i = 0; i < cars.size(); ++i) {
      RigidBody* rb = cars[i];
      const Vec3 p = rb->Position();
      const Vec3 target = p + Vec3{0, 0, 0.25f};  // 15 m/s along the lane
      rb->MovePosition(p + (target - p) * Clamp01(dt * 15));
    }
    physics->FixedStep(world, dt);
  }
  state.counters["bodies"] = physics->stats().bodies;
}
BENCHMARK(BM_CityStep)->Args({0, 0})->Args({3000, 0})->Args({3000, 200})->Unit(benchmark::kMicrosecond);

}  // namespace
