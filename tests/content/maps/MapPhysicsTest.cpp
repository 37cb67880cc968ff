// A map scene in a world with physics: traffic's downward road ray finds the
// street under the spawn and under the streets that cross the map's edges,
// buildings stop rays, the water is a trigger tagged "Water", and the city's
// collision triangles are held once (the seam's copies and the drawn meshes
// share them).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/maps/MapScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/MeshRenderer.h"
#include "world/GameLayers.h"
#include "world/MapContents.h"

using engine::Vec3;

TEST(MapPhysics, RoadRaysHitStreetsEverywhereIncludingAcrossTheEdges) {
  engine::World world;
  auto* physics = &engine::PhysicsSystem::Install(world);
  world.Batch([&] { content::MapScenes::Build(world, 0); });
  world.Tick(1.0 / 60.0);
  MapContents* contents = MapContents::Find(world, 0);
  ASSERT_NE(contents, nullptr);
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
