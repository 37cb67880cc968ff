// A seeded headless run repeats itself: the world's state hash (poses,
// velocities, the random state) after a run of bodies falling and
// random-driven components is the same every time, and differs with the seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

// Pushes its body about at random, and now and then spawns a ball, as a
// traffic or pursuit manager would with the shared generator.
class Jostler : public Component {
 public:
  void FixedUpdate() override {
    Random& random = Random::Shared();
    if (auto* body = GetComponent<RigidBody>())
      body->AddForce({random.Range(-20.0f, 20.0f), random.Range(0.0f, 15.0f), random.Range(-20.0f, 20.0f)});
    if (random.Range(0, 40) == 0 && spawned_ < 5) {
      GameObject* ball = world().CreateObject("Ball" + std::to_string(spawned_++));
      ball->transform().SetPosition(transform().Position() + Vec3{0, 3, 0});
      ball->AddComponent<SphereCollider>(0.3f);
      ball->AddComponent<RigidBody>()->SetMass(0.5f);
    }
  }

 private:
  int spawned_ = 0;
};

uint64_t RunSeeded(uint64_t seed, int frames, bool disturbHeap = false) {
  std::vector<std::unique_ptr<char[]>> noise;  // outlives the world
  Random::Shared().Seed(seed);
  World world;
  PhysicsSystem::Install(world);
  world.time().fixedDeltaTime = 0.02f;
  GameObject* ground = world.CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>(Vec3{100, 1, 100});
  for (int i = 0; i < 12; ++i) {
    Random& random = Random::Shared();
    if (disturbHeap)
      for (int k = 0; k < 3; ++k) noise.push_back(std::make_unique<char[]>(static_cast<size_t>(16 + (i * 37 + k * 101) % 700)));
    GameObject* box = world.CreateObject("Box" + std::to_string(i));
    box->transform().SetPositionAndRotation({random.Range(-4.0f, 4.0f), 2.0f + i * 1.1f, random.Range(-4.0f, 4.0f)},
                                            Quat::Euler(0, random.Range(0.0f, 360.0f), random.Range(-20.0f, 20.0f)));
    box->AddComponent<BoxCollider>(Vec3{1, 1, 1});
    box->AddComponent<RigidBody>()->SetMass(1.0f + i * 0.25f);
    if (i % 3 == 0) box->AddComponent<Jostler>();
  }
  // Uneven frame times, as a loaded machine gives (the virtual clock repeats them).
  for (int f = 0; f < frames; ++f) world.Tick(f % 3 == 0 ? 0.031 : 0.013);
  return world.StateHash();
}

}  // namespace

TEST(Determinism, ASeededHeadlessRunGivesTheSameStateHashEveryTime) {
  const uint64_t first = RunSeeded(42, 150);
  // The repeat runs on a disturbed heap, as a replay in another process
  // would: objects land at other addresses, so behaviour that depends on
  // pointer order (a hash map keyed by objects) shows.
  EXPECT_EQ(RunSeeded(42, 150, true), first);
  EXPECT_NE(RunSeeded(43, 150), first) << "the seed changes the run";
  EXPECT_NE(RunSeeded(42, 149), first) << "one frame fewer is another state";
}

TEST(Determinism, TheHashSeesVelocitiesAndTheRandomState) {
  Random::Shared().Seed(7);
  World world;
  PhysicsSystem::Install(world);
  GameObject* box = world.CreateObject("Box");
  box->AddComponent<BoxCollider>(Vec3{1, 1, 1});
  auto* body = box->AddComponent<RigidBody>();
  body->SetUseGravity(false);
  world.Tick(0.02);
  const uint64_t still = world.StateHash();
  EXPECT_EQ(world.StateHash(), still) << "taking the hash changes nothing";
  body->SetVelocity({0, 0, 1});  // same pose, another velocity
  const uint64_t moving = world.StateHash();
  EXPECT_NE(moving, still);
  Random::Shared().NextU64();  // same world, another random state
  EXPECT_NE(world.StateHash(), moving);
}
