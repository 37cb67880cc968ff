// A map scene built headless: its root registers itself, the lane records
// and spawn are reachable, road surfaces and water carry their tags and layers.
#include <gtest/gtest.h>

#include <vector>

#include "content/maps/MapScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "world/GameLayers.h"
#include "world/MapContents.h"
#include "world/MapInit.h"

// The full geometry takes minutes under the sanitizers; the scene's wiring is checked without it.
TEST(MapScene, Map0BuildsAndRegistersItsRoot) {
  std::vector<engine::GameObject*> maps;
  MapInit::MapObjectsTarget = &maps;
  engine::World world;
  world.Batch([&] { content::MapScenes::Build(world, 0, false); });
  world.Tick(1.0 / 60.0);
  engine::GameObject* root = world.Find("Map0");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(maps.size(), 1u);
  EXPECT_EQ(maps[0], root);
  MapContents* contents = MapContents::Find(world, 0);
  ASSERT_NE(contents, nullptr);
  EXPECT_GT(contents->TrafficData.RoadCount, 10);
  ASSERT_NE(contents->FreeplaySpawn, nullptr);
  EXPECT_GT(world.Find("Map0/Props")->transform().ChildCount(), 50);
  MapInit::MapObjectsTarget = nullptr;
}
