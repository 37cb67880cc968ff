/*
 * Checks when a baked mesh is reused and when it is baked anew, and then how a world serves the
 * mesh of its active map. LoadOrBake takes a path, geometry and settings and reports in source
 * whether the mesh was baked, came from the cache or failed. The calls within a test build on each
 * other, since each one meets the file or the memory entry that the one before it left. Files are
 * kept under temporary folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "NavTestCity.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavigationSystem.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using engine::Log;
using engine::LogLevel;
using engine::NavBakeSettings;
using engine::NavGeometry;
using engine::NavMeshCache;
using engine::NavPath;
using engine::NavPathStatus;

namespace {

NavGeometry Roads() {
  // One crossing, as a road mesh would come from a map generator.
  NavGeometry g;
  // The two strips overlap at x 0..10, z 25..35. The queries below go from (5,0,2) on one to
  // (30,0,30) on the other, so they succeed only if the crossing joins them.
  g.AddMesh({{0, 0, 0}, {0, 0, 60}, {10, 0, 60}, {10, 0, 0}}, {0, 1, 2, 0, 2, 3});
  g.AddMesh({{-25, 0, 25}, {-25, 0, 35}, {35, 0, 35}, {35, 0, 25}}, {0, 1, 2, 0, 2, 3});
  return g;
}

NavBakeSettings Settings() {
  NavBakeSettings s;
  s.tileSize = 32.0f;
  return s;
}

}  // namespace

TEST(NavMeshCacheTest, BakesOnceThenLoadsAndRebakesWhenStaleOrDamaged) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "nav_cache_test" / "maps";
  // Leftovers of an earlier run would turn the first bake into a cache hit. Removing the parent
  // also takes away the maps folder, which LoadOrBake then has to create.
  std::filesystem::remove_all(folder.parent_path());
  const std::string path = (folder / "Map0.navmesh").string();

  auto first = NavMeshCache::LoadOrBake(path, Roads(), Settings());
  ASSERT_TRUE(first.mesh);
  EXPECT_EQ(first.source, NavMeshCache::Source::Baked);
  EXPECT_GT(first.report.polygons, 0);
  ASSERT_TRUE(std::filesystem::exists(path)) << "the folder is created";

  auto second = NavMeshCache::LoadOrBake(path, Roads(), Settings());
  ASSERT_TRUE(second.mesh);
  EXPECT_EQ(second.source, NavMeshCache::Source::Cache);
  EXPECT_EQ(second.mesh->ToBytes(), first.mesh->ToBytes());

  // Other settings make the file stale.
  NavBakeSettings wider = Settings();
  // The settings are part of what the file is matched against, so a file baked from the same roads
  // with another radius must not be used.
  wider.agentRadius = 0.5f;
  auto third = NavMeshCache::LoadOrBake(path, Roads(), wider);
  EXPECT_EQ(third.source, NavMeshCache::Source::Baked);
  // The new bake has replaced the stale file, so the same request is now a hit.
  EXPECT_EQ(NavMeshCache::LoadOrBake(path, Roads(), wider).source, NavMeshCache::Source::Cache);

  // A damaged file: one error line, a fresh bake, a good file again.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a mesh";
  const size_t before = Log::Count(LogLevel::Error);
  // The source must be Baked although this very mesh was made a moment ago: with a path given, the
  // file decides, and the damage is not hidden by a copy in memory.
  auto fourth = NavMeshCache::LoadOrBake(path, Roads(), wider);
  EXPECT_EQ(Log::Count(LogLevel::Error), before + 1);
  ASSERT_TRUE(fourth.mesh);
  EXPECT_EQ(fourth.source, NavMeshCache::Source::Baked);
  EXPECT_EQ(NavMeshCache::LoadOrBake(path, Roads(), wider).source, NavMeshCache::Source::Cache);

  NavPath route;
  EXPECT_TRUE(fourth.mesh->CalculatePath({5, 0, 2}, {30, 0, 30}, route));
  EXPECT_EQ(route.status, NavPathStatus::Complete);
  std::filesystem::remove_all(folder.parent_path());
}

TEST(NavMeshCacheTest, FailedBakeReturnsNoMesh) {
  NavGeometry blocked;
  // A solid box alone offers nothing to walk on, so the bake fails.
  blocked.AddBox({0, 0, 0}, {10, 10, 10});
  const std::string path = (std::filesystem::path(testing::TempDir()) / "nav_cache_failed.navmesh").string();
  auto result = NavMeshCache::LoadOrBake(path, blocked, Settings());
  EXPECT_EQ(result.mesh, nullptr);
  EXPECT_EQ(result.source, NavMeshCache::Source::Failed);
  // A failed bake writes no file, so a later call does not find a useless one.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(NavigationSystemTest, ActiveMapMeshAnswersQueriesAndNoMapFindsNothing) {
  engine::World world;
  auto* nav = &engine::NavigationSystem::Install(world);
  ASSERT_EQ(world.GetSystem<engine::NavigationSystem>(), nav);

  NavPath path;
  EXPECT_FALSE(nav->Active().CalculatePath({5, 0, 2}, {30, 0, 30}, path)) << "no map yet: an empty mesh";

  nav->Add("Map0", engine::NavMeshBuilder::Bake(Roads(), Settings()));
  // An empty mesh is a valid entry: the same query that succeeds on Map0 must fail once Map1 is
  // active.
  nav->Add("Map1", std::make_unique<engine::NavMesh>());
  nav->SetActive("Map0");
  EXPECT_EQ(nav->ActiveName(), "Map0");
  EXPECT_TRUE(nav->Active().CalculatePath({5, 0, 2}, {30, 0, 30}, path));
  nav->SetActive("Map1");
  EXPECT_FALSE(nav->Active().CalculatePath({5, 0, 2}, {30, 0, 30}, path));

  const size_t before = Log::Count(LogLevel::Error);
  // An unknown name does not leave the former map in place. The system logs one error and falls
  // back to an empty mesh with no active name.
  nav->SetActive("Map7");
  EXPECT_EQ(Log::Count(LogLevel::Error), before + 1);
  EXPECT_TRUE(nav->Active().IsEmpty());
  EXPECT_EQ(nav->ActiveName(), "");

  nav->SetActive("Map0");
  // Removing the active map must not leave Active pointing at a mesh that is gone; it answers with
  // an empty one, and the other entries stay.
  nav->Remove("Map0");
  EXPECT_TRUE(nav->Active().IsEmpty());
  EXPECT_EQ(nav->Get("Map0"), nullptr);
  EXPECT_NE(nav->Get("Map1"), nullptr);
}

// A cache path that is no regular file of bounded size is one log line and a
// fresh bake; it never aborts, blocks (a FIFO) or reads without end (/dev/zero).
TEST(NavMeshCacheTest, ACacheThatIsNoRegularFileIsOneLineAndARebake) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    bool replaced;  // the new bake takes the path's place
  };
  const Case cases[] = {
      {"folder", [](const std::string& p) { std::filesystem::create_directories(p); }, false},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
      {"link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }, true},
      {"too large",
       [](const std::string& p) {
         std::ofstream(p) << "x";
         // One byte over the limit is enough to be refused, and growing the file this way need not
         // fill the disk.
         std::filesystem::resize_file(p, engine::NavMesh::kMaxFileBytes + 1);  // sparse
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder temp("navcache");
    const std::string path = temp / "Map0.navmesh";
    c.make(path);
    // Starts after the obstacle is made, so it holds only what LoadOrBake logs.
    testing_support::LogCapture log;
    auto result = NavMeshCache::LoadOrBake(path, Roads(), Settings());
    ASSERT_TRUE(result.mesh);
    EXPECT_EQ(result.source, NavMeshCache::Source::Baked);
    // Errors and warnings are added up because the level does not matter here, only that one line
    // is written. That holds for the folder too, where the new mesh cannot be stored either.
    EXPECT_EQ(log.Errors() + log.Warnings(), 1u) << log.Dump();
    EXPECT_TRUE(log.Contains(path)) << log.Dump();
    // symlink_status looks at the link itself. Plain status would follow it to its target and
    // could not tell whether the link was replaced.
    EXPECT_EQ(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)), c.replaced);
    if (c.replaced) EXPECT_EQ(NavMeshCache::LoadOrBake(path, Roads(), Settings()).source, NavMeshCache::Source::Cache);
  }
}

TEST(NavMeshCacheTest, WithoutAPathTheMeshIsBakedOnceAndKeptInMemory) {
  NavBakeSettings s = Settings();
  s.agentRadius = 0.45f;  // a key no other test bakes
  // An empty path means that no file is involved, so the second call can only be a hit if the mesh
  // was kept in the process.
  auto first = NavMeshCache::LoadOrBake("", Roads(), s);
  ASSERT_TRUE(first.mesh);
  EXPECT_EQ(first.source, NavMeshCache::Source::Baked);
  auto second = NavMeshCache::LoadOrBake("", Roads(), s);
  ASSERT_TRUE(second.mesh);
  EXPECT_EQ(second.source, NavMeshCache::Source::Cache);
  EXPECT_EQ(second.mesh->ToBytes(), first.mesh->ToBytes());
}
