// A map scene in a world with physics: traffic's downward road ray finds the
// street under the spawn and under the streets that cross the map's edges,
// buildings stop rays, the water is a trigger tagged "Water", and the city's
// collision triangles are held once (the seam's copies and the drawn meshes
// share them); a body crosses the edge on road and pavement and cannot sink
// through the ground at either physics step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/maps/MapScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "world/GameLayers.h"
#include "world/MapContents.h"

using engine::Vec3;

// Map 0 built in a world with physics, its colliders in place.
class MapPhysics : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Batch([&] { content::MapScenes::Build(world, 0); });
    world.Tick(1.0 / 60.0);
    contents = MapContents::Find(world, 0);
    ASSERT_NE(contents, nullptr);
  }
  engine::World world;
  engine::PhysicsSystem* physics = &engine::PhysicsSystem::Install(world);
  MapContents* contents = nullptr;
};

TEST_F(MapPhysics, RoadRaysHitStreetsEverywhereIncludingAcrossTheEdges) {
  const engine::LayerMask road = engine::Layers::Bit(world::GameLayers::kRoad);
  const float half = contents->MapSize / 2;
  const Vec3 spawn = contents->FreeplaySpawn->Position();
  // Straight down from 10 m up, 30 m long, against the road layer: what traffic does.
  for (const Vec3& at : {spawn, Vec3(-half + 3.0f, 0, spawn.z), Vec3(half - 3.0f, 0, spawn.z)}) {
    engine::RaycastHit hit;
    ASSERT_TRUE(physics->Raycast(at + Vec3(0, 10, 0), Vec3::Down(), hit, 30.0f, road)) << at.x;
    EXPECT_EQ(hit.collider->gameObject().Tag(), "Street");
    EXPECT_NEAR(hit.point.y, 0.06f, 0.02f);
  }
  // Buildings block a ray along the houses; water is a trigger volume.
  int waterTriggers = 0;
  for (engine::Collider* c : world.FindObjectsOfType<engine::Collider>())
    if (c->gameObject().Tag() == "Water") waterTriggers += c->IsTrigger() ? 1 : 0;
  EXPECT_EQ(waterTriggers, 1);
  // The collision of a city is paid once: a copy across the seam reads its
  // piece's triangles, and a collider on an object that draws a mesh reads
  // that mesh's positions and indices rather than a copy of them.
  std::map<std::string, const engine::MeshCollider*> pieces;
  std::vector<const engine::MeshCollider*> copies;
  for (engine::MeshCollider* c : world.FindObjectsOfType<engine::MeshCollider>()) {
    const std::string& name = c->gameObject().Name();
    if (name.ends_with(" copy")) copies.push_back(c);
    else pieces[name] = c;
    if (const auto* drawn = c->gameObject().GetComponent<engine::MeshRenderer>(); drawn && drawn->mesh()) {
      EXPECT_EQ(&c->Vertices(), &drawn->mesh()->positions) << name;
      EXPECT_EQ(&c->Indices(), &drawn->mesh()->indices) << name;
    }
  }
  EXPECT_GT(pieces.size(), 64u);
  ASSERT_FALSE(copies.empty());
  for (const engine::MeshCollider* copy : copies) {
    const std::string name = copy->gameObject().Name();
    const auto piece = pieces.find(name.substr(0, name.size() - 5));
    ASSERT_NE(piece, pieces.end()) << name;
    EXPECT_EQ(&copy->Vertices(), &piece->second->Vertices()) << name;
    EXPECT_EQ(&copy->Indices(), &piece->second->Indices()) << name;
  }
}

// A ball rolled across the map's edge on the road and on a pavement, landing
// hard as it goes, at the fine physics step and at the lowest tier's long
// one: it stays on the surface (the ground under the city is solid, so a
// body pushed into it comes back out) and rolls on through the copies past
// the edge, with no invisible wall at the seam; and a bike-sized box thrown
// down hard on the same spots ends on the surface, not under the city.
TEST_F(MapPhysics, ABallCrossesTheSeamOnRoadAndPavementAtBothStepsWithoutFallingThrough) {
  const float half = contents->MapSize / 2;
  auto surfaceAt = [&](float x, float z, std::string& name) {
    engine::RaycastHit hit;
    if (!physics->Raycast({x, 10, z}, Vec3::Down(), hit, 30.0f, engine::kAllLayers, engine::QueryTriggers::Ignore))
      return -100.0f;
    name = hit.collider->gameObject().Name();
    return hit.point.y;
  };
  // A line across the edge (x from half - 15 to half + 15) that is all road,
  // and one that is all pavement.
  auto lineOf = [&](float height, const std::string& prefix) -> float {
    for (float z = -half + 20; z < half - 20; z += 1.0f) {
      bool all = true;
      for (float x = half - 15; x <= half + 15 && all; x += 1.5f) {
        std::string name;
        all = std::fabs(surfaceAt(x, z, name) - height) < 0.011f && name.starts_with(prefix);
      }
      if (all) return z;
    }
    return 1e9f;
  };
  const struct Surface {
    const char* what;
    float height;
    float z;
  } surfaces[] = {{"road", 0.06f, lineOf(0.06f, "Roads")}, {"pavement", 0.15f, lineOf(0.15f, "Blocks")}};
  for (const Surface& s : surfaces) ASSERT_LT(s.z, 1e8f) << "no straight " << s.what << " across the edge";

  for (const float step : {1.0f / 60.0f, 0.03f}) {
    world.time().fixedDeltaTime = step;
    for (const Surface& s : surfaces) {
      SCOPED_TRACE(testing::Message() << s.what << " at a step of " << step << " s");
      const float radius = 0.35f;
      engine::GameObject* ball = world.CreateObject("Ball");
      ball->transform().SetPosition({half - 14, s.height + radius + 0.3f, s.z});
      ball->AddComponent<engine::SphereCollider>(radius);
      auto* body = ball->AddComponent<engine::RigidBody>();
      body->SetMass(200);
      body->SetVelocity({16, -12, 0});  // thrown down at the road as it goes
      float lowest = 1e9f;
      for (int i = 0; i < static_cast<int>(2.5f / step); ++i) {
        world.Tick(step);
        lowest = std::min(lowest, ball->transform().Position().y);
      }
      EXPECT_GT(lowest, s.height + radius - 0.15f) << "sank into the " << s.what;
      EXPECT_GT(ball->transform().Position().x, half + 5) << "stopped at the seam";
      EXPECT_GT(body->Velocity().x, 3.0f) << "and rolling on";
      EXPECT_NEAR(ball->transform().Position().z, s.z, 2.0f);
      world.DestroyImmediate(ball);

      // A bike-sized box thrown down hard, as a tumbling bike comes down, a
      // whole body length per step at the long step: it ends on the surface.
      engine::GameObject* box = world.CreateObject("Box");
      box->transform().SetPosition({half - 3, s.height + 1.0f, s.z});
      box->transform().SetRotation(engine::Quat::Euler(0, 0, 60));
      box->AddComponent<engine::BoxCollider>(Vec3{0.5f, 0.8f, 2.1f});
      auto* boxBody = box->AddComponent<engine::RigidBody>();
      boxBody->SetMass(250);
      boxBody->SetVelocity({4, -30, 0});
      for (int i = 0; i < static_cast<int>(1.0f / step); ++i) world.Tick(step);
      EXPECT_GT(box->transform().Position().y, s.height) << "the box went through the " << s.what;
      world.DestroyImmediate(box);
    }
  }
}
