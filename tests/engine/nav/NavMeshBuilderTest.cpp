/*
 * Bakes small road layouts and checks the meshes by their bytes, polygon counts, paths and nearest
 * points. Each layout is put together in a NavGeometry, and NavMeshBuilder::Bake turns it into a
 * mesh or returns null, with the reason in the report and in the log. CalculatePath also returns
 * true for a route that stops short, so tests of what connects must look at the status: Partial is
 * how two separate surfaces show up. Lengths are in metres and y points up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "NavTestCity.h"
#include "engine/core/Log.h"

using engine::Log;
using engine::LogLevel;
using engine::NavBakeReport;
using engine::NavBakeSettings;
using engine::NavGeometry;
using engine::NavMeshBuilder;
using engine::NavPath;
using engine::NavPathStatus;
using engine::Vec3;

TEST(NavMeshBuilderTest, ThreadCountDoesNotChangeTheMesh) {
  const NavGeometry city = nav_test::MakeGridCity();
  NavBakeSettings one = nav_test::TestSettings(), three = one;
  one.threads = 1;
  three.threads = 3;
  NavBakeReport report;
  const auto a = NavMeshBuilder::Bake(city, one, &report);
  const auto b = NavMeshBuilder::Bake(city, three);
  ASSERT_TRUE(a && b);
  // Comparing the bytes also pins the order of tiles and polygons, which equal counts would not.
  EXPECT_EQ(a->ToBytes(), b->ToBytes());
  EXPECT_EQ(a->Info().sourceHash, b->Info().sourceHash) << "the thread count is not part of the input";
  EXPECT_EQ(report.polygons, a->PolygonCount());
  EXPECT_EQ(report.tilesBaked, a->TileCount());
  // The grid spans the bounds of the whole input, so it may hold tiles in which nothing was baked.
  EXPECT_GE(report.tilesX * report.tilesZ, report.tilesBaked);
  EXPECT_GT(report.seconds, 0.0);
  EXPECT_TRUE(report.error.empty());
}

TEST(NavMeshBuilderTest, SlopeAndClimbLimitsDecideWhatConnects) {
  // A low road and a high road 3 m above it, joined by a ramp (or a step).
  struct Case {
    const char* name;
    float rise;        // metres between the roads
    float rampLength;  // 0: a vertical step
    NavPathStatus expected;
  };
  // Ramp length is rise / tan(angle): 3 m at 20 degrees takes about 8.24 m, at 60 degrees about
  // 1.73 m. The settings keep their default slope and climb, so those limits have to lie between
  // the passing and the failing case of each pair.
  const Case cases[] = {
      {"20 degree ramp", 3.0f, 3.0f / std::tan(20.0f * engine::kDeg2Rad), NavPathStatus::Complete},
      {"60 degree ramp", 3.0f, 3.0f / std::tan(60.0f * engine::kDeg2Rad), NavPathStatus::Partial},
      {"0.4 m kerb", 0.4f, 0.0f, NavPathStatus::Complete},
      {"1 m step", 1.0f, 0.0f, NavPathStatus::Partial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavGeometry g;
    g.AddRectangle(0, 0, 40, 10, 0.0f);
    if (c.rampLength > 0.0f)
      g.AddQuad({40, 0, 0}, {40, 0, 10}, {40 + c.rampLength, c.rise, 10}, {40 + c.rampLength, c.rise, 0});
    const float upper = 40 + c.rampLength;
    g.AddRectangle(upper, 0, upper + 40, 10, c.rise);
    // Closes the face of the step with a vertical wall at x = 40, where the upper road begins when
    // there is no ramp.
    if (c.rampLength == 0.0f) g.AddQuad({upper, 0, 0}, {upper, c.rise, 0}, {upper, c.rise, 10}, {upper, 0, 10});
    NavBakeSettings settings;
    // With 32 m tiles the 80 m and more of road spans several tiles, so the path also depends on
    // the links across tile borders.
    settings.tileSize = 32.0f;
    const auto mesh = NavMeshBuilder::Bake(g, settings);
    ASSERT_TRUE(mesh);
    NavPath path;
    ASSERT_TRUE(mesh->CalculatePath({5, 0, 5}, {upper + 35, c.rise, 5}, path));
    EXPECT_EQ(path.status, c.expected) << engine::ToString(path.status);
  }
}

TEST(NavMeshBuilderTest, BadInputIsRefusedWithOneLine) {
  auto road = [] {
    NavGeometry g;
    g.AddRectangle(0, 0, 40, 10, 0.0f);
    return g;
  };
  struct Case {
    const char* name;
    std::function<void(NavGeometry&, NavBakeSettings&)> spoil;
  };
  // Each entry breaks one thing in an otherwise good input. The first ones make the data or
  // settings invalid; the last ones are well-formed but leave no surface to drive on.
  const Case cases[] = {
      {"index count", [](auto& g, auto&) { g.indices.push_back(0); }},
      {"area count", [](auto& g, auto&) { g.areas.pop_back(); }},
      {"index out of range", [](auto& g, auto&) { g.indices[4] = 99; }},
      {"vertex not a number", [](auto& g, auto&) { g.vertices[1].y = std::nanf(""); }},
      {"area id too large", [](auto& g, auto&) { g.areas[0] = 16; }},
      {"no cell size", [](auto&, auto& s) { s.cellSize = 0.0f; }},
      {"negative radius", [](auto&, auto& s) { s.agentRadius = -1.0f; }},
      {"tile of two cells", [](auto&, auto& s) { s.tileSize = 1.0f; }},
      {"seven-sided polygons", [](auto&, auto& s) { s.maxVertsPerPoly = 7; }},
      {"nothing drivable", [](auto& g, auto&) { g.areas.assign(g.areas.size(), engine::kNavAreaBlocked); }},
      {"only a steep wall",
       [](auto& g, auto&) {
         g = NavGeometry{};
         g.AddQuad({0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0});
       }},
      {"road narrower than the car",
       [](auto& g, auto&) {
         // The walkable area is drawn in from both edges by the agent's radius, and a width of 1.5
         // m leaves nothing between them.
         g = NavGeometry{};
         g.AddRectangle(0, 0, 40, 1.5f, 0.0f);
       }},
      {"empty geometry", [](auto& g, auto&) { g = NavGeometry{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavGeometry g = road();
    NavBakeSettings s;
    s.tileSize = 32.0f;
    // Runs after the tile size is set, so that a case can override it, as the one with two cells
    // does.
    c.spoil(g, s);
    // The log's count runs on through the whole process, so only the difference tells what this
    // bake wrote: exactly one error.
    const size_t before = Log::Count(LogLevel::Error);
    NavBakeReport report;
    EXPECT_EQ(NavMeshBuilder::Bake(g, s, &report), nullptr);
    EXPECT_EQ(Log::Count(LogLevel::Error), before + 1);
    EXPECT_FALSE(report.error.empty());
  }
  // The unspoilt road bakes.
  EXPECT_NE(NavMeshBuilder::Bake(road(), NavBakeSettings{}), nullptr);
}

TEST(NavMeshBuilderTest, WindingDoesNotMatter) {
  NavGeometry up, down;
  // The first two edges are (0,0,20) and (20,0,0), whose cross product points to +y. The other
  // quad has the same corners in reverse order, so its normal points to -y.
  up.AddQuad({0, 0, 0}, {0, 0, 20}, {20, 0, 20}, {20, 0, 0});
  down.AddQuad({0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20});
  const auto a = NavMeshBuilder::Bake(up, NavBakeSettings{});
  const auto b = NavMeshBuilder::Bake(down, NavBakeSettings{});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->PolygonCount(), b->PolygonCount());
}

TEST(NavMeshBuilderTest, RibbonRoadsFollowTheirCentreline) {
  // A street that bends twice (90 degrees, then 45), 10 m wide.
  const std::vector<Vec3> centreline = {{0, 0, 0}, {0, 0, 80}, {60, 0, 80}, {100, 0, 120}};
  NavGeometry g;
  g.AddRibbon(centreline, 10.0f);
  // Three segments of two triangles each; the joints add none of their own.
  EXPECT_EQ(g.TriangleCount(), 6);
  NavBakeSettings settings;
  settings.tileSize = 32.0f;
  const auto mesh = NavMeshBuilder::Bake(g, settings);
  ASSERT_TRUE(mesh);
  NavPath path;
  ASSERT_TRUE(mesh->CalculatePath({0, 0, 2}, {98, 0, 118}, path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  // Every corner lies on the strip: within half the width of the centreline.
  auto distanceToCentreline = [&](const Vec3& p) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < centreline.size(); ++i) {
      const Vec3 a = centreline[i], ab = centreline[i + 1] - a;
      // Projects the point onto the segment and clamps to its ends. For (5,0,40) on the first
      // segment t is 40 * 80 / 6400 = 0.5, the nearest point is (0,0,40) and the distance 5.
      const float t = engine::Clamp01(Vec3::Dot(p - a, ab) / ab.LengthSquared());
      best = std::min(best, Vec3::Distance(p, a + ab * t));
    }
    return best;
  };
  for (const Vec3& c : path.corners) EXPECT_LE(distanceToCentreline(c), 5.0f + 0.1f);
  // The mitred joints leave no gap: the path turns at the bends, not around
  // holes, and the outer corner of the right-angle bend is road.
  EXPECT_LE(path.corners.size(), 6u);
  engine::NavHit hit;
  // The bend is at (0,0,80) and its mitred outer corner at (-5,0,85). Strips cut off square at the
  // bend would both miss this point.
  EXPECT_TRUE(mesh->FindNearestPoint({-3.0f, 0.0f, 83.0f}, 0.5f, hit));
}

TEST(NavMeshBuilderTest, OverpassKeepsBothLevels) {
  // A road along x at ground level, crossed by a deck along z 6 m above it.
  NavGeometry g;
  g.AddRectangle(-60, -5, 60, 5, 0.0f);
  g.AddRectangle(-5, -60, 5, 60, 6.0f);
  NavBakeSettings settings;
  settings.tileSize = 32.0f;
  const auto mesh = NavMeshBuilder::Bake(g, settings);
  ASSERT_TRUE(mesh);
  engine::NavHit hit;
  // The search reaches only 1 m, so from y = 5.5 the deck at 6 is in range and the road at 0 is
  // not. The second query does the reverse.
  ASSERT_TRUE(mesh->FindNearestPoint({0, 5.5f, 0}, 1.0f, hit));
  EXPECT_NEAR(hit.position.y, 6.0f, 0.3f);
  ASSERT_TRUE(mesh->FindNearestPoint({0, 0.5f, 0}, 1.0f, hit));
  EXPECT_NEAR(hit.position.y, 0.0f, 0.3f);
  // Both routes pass through x = 0, z = 0, where the levels lie above each other and a mix-up
  // would show in the height of a corner.
  for (const auto& [from, to, height] :
       {std::tuple{Vec3{-55, 0, 0}, Vec3{55, 0, 0}, 0.0f}, std::tuple{Vec3{0, 6, -55}, Vec3{0, 6, 55}, 6.0f}}) {
    NavPath path;
    ASSERT_TRUE(mesh->CalculatePath(from, to, path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    for (const Vec3& c : path.corners) EXPECT_NEAR(c.y, height, 0.3f) << "stays on its level";
  }
  // The levels do not connect.
  NavPath path;
  ASSERT_TRUE(mesh->CalculatePath({-55, 0, 0}, {0, 6, 55}, path));
  EXPECT_EQ(path.status, NavPathStatus::Partial);
}
