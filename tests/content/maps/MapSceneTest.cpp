// A map scene built headless: its root registers itself, the lane records
// and spawn are reachable, road surfaces and water carry their tags and layers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/maps/MapScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/MeshRenderer.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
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

TEST(MapScene, RoadSurfacesAndWaterCarryTheirTagsAndLayers) {
  content::MapScenes::Register();
  engine::World world;
  ASSERT_TRUE(world.BuildScene("Map1"));
  engine::GameObject* water = world.Find("Map1/Water");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->Tag(), "Water");
  EXPECT_EQ(water->Layer(), world::GameLayers::kWater);
  int streets = 0, copies = 0;
  for (engine::Transform* t : world.Find("Map1/City")->transform().Children()) {
    const engine::GameObject& o = t->gameObject();
    ASSERT_NE(o.GetComponent<engine::MeshRenderer>(), nullptr) << o.Name();
    if (o.Name().rfind("Roads", 0) == 0) {
      ++streets;
      EXPECT_EQ(o.Tag(), "Street");
      EXPECT_EQ(o.Layer(), world::GameLayers::kRoad);
    }
    copies += o.Name().find(" copy") != std::string::npos ? 1 : 0;
  }
  EXPECT_GE(streets, 64);    // every chunk has road
  EXPECT_GE(copies, 3 * 32);  // the outer ring of chunks (roads, blocks, lamps) seen across the edges
}

// The first load bakes the navigation mesh into the cache folder; the next loads it.
TEST(MapScene, NavigationMeshIsBakedOnceThenLoadedFromTheCache) {
  const std::string dir = std::string(SR_BINARY_DIR) + "/maps-test-cache";
  std::filesystem::remove_all(dir);
  content::MapScenes::SetCacheDirectory(dir);
  int polygons[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    engine::World world;
    auto* nav = &engine::NavigationSystem::Install(world);
    world.Batch([&] { content::MapScenes::Build(world, 0, false); });
    MapContents* contents = MapContents::Find(world, 0);
    ASSERT_EQ(contents->NavMeshName, "Map0");
    ASSERT_NE(nav->Get("Map0"), nullptr);
    polygons[run] = nav->Get("Map0")->PolygonCount();
    EXPECT_TRUE(std::filesystem::exists(dir + "/Map0.navmesh"));
  }
  EXPECT_GT(polygons[0], 1000);
  EXPECT_EQ(polygons[0], polygons[1]);
  content::MapScenes::SetCacheDirectory("");
  std::filesystem::remove_all(dir);
}

// Without a cache folder (a headless run with no data folder) the mesh is
// still registered, baked into memory; a folder where the cache file belongs
// costs one line and a rebake.
TEST(MapScene, TheNavigationMeshIsRegisteredWithoutACacheFolderOrWithABrokenOne) {
  testing_support::TempFolder temp("map-nav");
  std::filesystem::create_directories(temp.path() / "Map0.navmesh");
  for (const std::string& cacheDir : {std::string(), temp.str()}) {
    SCOPED_TRACE(cacheDir.empty() ? "no cache folder" : "a folder in the cache file's place");
    content::MapScenes::SetCacheDirectory(cacheDir);
    testing_support::LogCapture log;
    engine::World world;
    engine::PhysicsSystem::Install(world);
    auto& nav = engine::NavigationSystem::Install(world);
    world.Batch([&] { content::MapScenes::Build(world, 0, false); });
    ASSERT_NE(nav.Get("Map0"), nullptr);
    EXPECT_GT(nav.Get("Map0")->PolygonCount(), 1000);
    EXPECT_EQ(MapContents::Find(world, 0)->NavMeshName, "Map0");
    EXPECT_EQ(log.Errors(), 0u) << log.Dump();
    EXPECT_EQ(log.Warnings(), cacheDir.empty() ? 0u : 1u) << log.Dump();
  }
  content::MapScenes::SetCacheDirectory("");
}

TEST(MapScene, AMapInAWorldWithoutNavigationSaysSo) {
  testing_support::LogCapture log;
  engine::World world;
  engine::PhysicsSystem::Install(world);
  world.Batch([&] { content::MapScenes::Build(world, 0, false); });
  EXPECT_EQ(log.Warnings(), 1u) << log.Dump();
  EXPECT_TRUE(log.Contains("no navigation system")) << log.Dump();
}
