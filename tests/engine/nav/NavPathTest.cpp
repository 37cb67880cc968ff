#include <gtest/gtest.h>

#include <cmath>

#include "NavTestCity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using engine::NavHit;
using engine::NavMesh;
using engine::NavPath;
using engine::NavPathStatus;
using engine::Vec3;
using namespace nav_test;

namespace {

// Walks every segment in 0.5 m steps and reports the first point inside a block.
bool PathEntersBlock(const NavPath& path, Vec3& where) {
  const auto blocks = Blocks();
  for (size_t i = 1; i < path.corners.size(); ++i) {
    const Vec3 a = path.corners[i - 1], b = path.corners[i];
    const int steps = std::max(1, static_cast<int>(Vec3::Distance(a, b) / 0.5f));
    for (int s = 0; s <= steps; ++s) {
      const Vec3 p = Vec3::LerpUnclamped(a, b, static_cast<float>(s) / steps);
      for (const Rect& r : blocks)
        if (r.Contains(p.x, p.z, 0.05f)) {
          where = p;
          return true;
        }
    }
  }
  return false;
}

}  // namespace

TEST(NavBake, GridCityBakesIntoSeveralTilesCoveringTheRoads) {
  const NavMesh& city = City();
  ASSERT_FALSE(city.IsEmpty());
  EXPECT_GE(city.TileCount(), 16);
  EXPECT_GT(city.PolygonCount(), 20);
  const engine::Bounds b = city.GetBounds();
  EXPECT_LT(b.min.x, 0.0f);
  EXPECT_GT(b.max.x, kIsland.maxX - 2.0f);
  EXPECT_NEAR(city.Info().agentRadius, 1.0f, 1e-6f);

  // The surface is the roads shrunk by the agent radius: measure its area.
  const std::vector<Vec3> tris = city.CollectTriangles();
  ASSERT_EQ(tris.size() % 3, 0u);
  double area = 0.0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    const Vec3 ab = tris[i + 1] - tris[i], ac = tris[i + 2] - tris[i];
    area += 0.5 * std::fabs(ab.x * ac.z - ab.z * ac.x);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(tris[i + k].y, 0.0f, 0.3f);
  }
  // Five roads each way, 250 m long and 10 m wide, overlapping at 25
  // crossings, plus the 40 x 40 m island; the eroded edge costs 1-1.5 m a side.
  const double roads = 2 * kRoads * 250.0 * 10.0 - kRoads * kRoads * 100.0 + 1600.0;
  EXPECT_LT(area, roads * 0.85);
  EXPECT_GT(area, roads * 0.7);
}

TEST(NavPathTest, PathsGoAroundTheBlocks) {
  struct Case {
    Vec3 from, to;
  };
  const Case cases[] = {
      {{0, 0, 30}, {240, 0, 210}},   // across the whole city, diagonally
      {{30, 0, 0}, {30, 0, 240}},    // straight line would cross four blocks
      {{90, 0, 60}, {150, 0, 180}},  // from one junction to another
      {{240, 0, 240}, {0, 0, 0}},    // corner to corner
      {{120, 0, 30}, {0, 0, 150}},
  };
  NavMesh plain;
  const std::vector<uint8_t> bytes = City().ToBytes();
  ASSERT_TRUE(plain.FromBytes(bytes.data(), bytes.size(), "copy"));
  plain.SetAnyAngleSearch(false);
  for (const NavMesh* mesh : {&City(), static_cast<const NavMesh*>(&plain)})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (mesh->AnyAngleSearch() ? "any-angle" : "plain") << " from " << c.from.x << ","
                                      << c.from.z << " to " << c.to.x << "," << c.to.z);
      NavPath path;
      ASSERT_TRUE(mesh->CalculatePath(c.from, c.to, path));
      EXPECT_EQ(mesh->LastPathStats().searchRounds, 1) << "the default budget holds a small city";
      EXPECT_GT(mesh->LastPathStats().corridorPolygons, 2);
      EXPECT_EQ(path.status, NavPathStatus::Complete);
      ASSERT_GE(path.corners.size(), 3u) << "a path through blocks needs turns";
      EXPECT_LT(Vec3::Distance(path.corners.front(), c.from), 0.5f);
      EXPECT_LT(Vec3::Distance(path.corners.back(), c.to), 0.5f);
      Vec3 where;
      EXPECT_FALSE(PathEntersBlock(path, where)) << "enters a block at " << where.x << ", " << where.z;
      const float straight = Vec3::Distance(c.from, c.to);
      // Never longer than driving the grid: the Manhattan distance plus one
      // block's detour to reach a parallel road.
      const float manhattan = std::fabs(c.from.x - c.to.x) + std::fabs(c.from.z - c.to.z);
      EXPECT_GT(path.Length(), straight + 1.0f);
      EXPECT_LE(path.Length(), manhattan + kSpacing + 1.0f);
      for (const Vec3& corner : path.corners) EXPECT_NEAR(corner.y, 0.0f, 0.3f);
    }
}

TEST(NavPathTest, StraightRoadAndSamePolygonGiveTwoCorners) {
  NavPath path;
  ASSERT_TRUE(City().CalculatePath({0, 0, 5}, {0, 0, 235}, path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_EQ(path.corners.size(), 2u);
  EXPECT_NEAR(path.Length(), 230.0f, 0.5f);

  ASSERT_TRUE(City().CalculatePath({0, 0, 5}, {0, 0, 5}, path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  EXPECT_LE(path.corners.size(), 2u);
  EXPECT_NEAR(path.Length(), 0.0f, 0.01f);
}

TEST(NavPathTest, UnreachableIslandGivesAPartialPathTowardsIt) {
  const Vec3 from{0, 0, 30}, target{320, 0, 20};
  NavHit hit;
  ASSERT_TRUE(City().FindNearestPoint(target, 1.0f, hit)) << "the island is on the mesh";
  NavPath path;
  EXPECT_TRUE(City().CalculatePath(from, target, path)) << "a partial path is still a path";
  EXPECT_EQ(path.status, NavPathStatus::Partial);
  ASSERT_GE(path.corners.size(), 2u);
  const Vec3 end = path.corners.back();
  EXPECT_LT(end.x, kCityEnd + kHalfRoad + 0.1f) << "stops on the city's roads";
  EXPECT_GT(end.x, kCityEnd - kHalfRoad) << "at the edge nearest the island";
  EXPECT_LT(Vec3::Distance(end, target), Vec3::Distance(from, target));
}

TEST(NavPathTest, PointsOffTheMeshGiveNoPath) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    Vec3 from, to;
  };
  const Case cases[] = {
      {"start far away", {5000, 0, 5000}, {0, 0, 30}},     {"end far away", {0, 0, 30}, {-3000, 0, 100}},
      {"end high above a road", {0, 0, 30}, {60, 50, 30}}, {"start in the middle of a block", {30, 0, 30}, {0, 0, 30}},
      {"start not a number", {nan, 0, 0}, {0, 0, 30}},     {"end beyond any coordinate", {0, 0, 30}, {1e30f, 0, 1e30f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavPath path;
    path.corners.push_back({1, 2, 3});
    path.status = NavPathStatus::Complete;
    EXPECT_FALSE(City().CalculatePath(c.from, c.to, path));
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
  }
  NavMesh empty;
  NavPath path;
  EXPECT_FALSE(empty.CalculatePath({0, 0, 0}, {1, 0, 1}, path));
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
}

TEST(NavPathTest, NearestPointWithinDistance) {
  const NavMesh& city = City();
  NavHit hit;
  // Above a road: straight down onto it.
  ASSERT_TRUE(city.FindNearestPoint({60, 3, 100}, 5.0f, hit));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.x, 60.0f, 0.01f);
  EXPECT_NEAR(hit.position.z, 100.0f, 0.01f);
  EXPECT_NEAR(hit.position.y, 0.0f, 0.3f);
  EXPECT_NEAR(hit.distance, 3.0f, 0.3f);
  EXPECT_EQ(hit.area, engine::kNavAreaDrivable);

  // The middle of a block is 25 m from the nearest road.
  EXPECT_FALSE(city.FindNearestPoint({30, 0, 30}, 10.0f, hit));
  EXPECT_FALSE(hit.hit);
  ASSERT_TRUE(city.FindNearestPoint({30, 0, 32}, 50.0f, hit));
  EXPECT_LE(hit.distance, 50.0f);
  EXPECT_NEAR(hit.distance, 55.0f + 1.0f - 32.0f, 1.0f) << "the nearer road edge, eroded by the agent radius";
  for (const Rect& b : Blocks()) EXPECT_FALSE(b.Contains(hit.position.x, hit.position.z, 0.05f));

  // Far away, out of range, not a number, no distance: nothing, and no crash.
  EXPECT_FALSE(city.FindNearestPoint({5000, 0, 5000}, 50.0f, hit));
  EXPECT_FALSE(city.FindNearestPoint({std::nanf(""), 0, 0}, 50.0f, hit));
  EXPECT_FALSE(city.FindNearestPoint({60, 0, 100}, 0.0f, hit));
  // A huge search distance is clamped to the mesh, not walked tile by tile.
  EXPECT_TRUE(city.FindNearestPoint({5000, 0, 5000}, 1e9f, hit));
}

TEST(NavPathTest, RaycastsStopAtTheEdgeOfTheRoad) {
  const NavMesh& city = City();
  const struct {
    const char* name;
    Vec3 from, to;
    bool blocked;
    float distance;  // on x/z from the start
  } cases[] = {
      {"across the road, to the right", {60, 0, 100}, {80, 0, 100}, true, kHalfRoad - 1.0f},
      {"across the road, to the left", {61, 0, 100}, {40, 0, 100}, true, kHalfRoad},
      {"along the road", {60, 0, 100}, {60, 0, 170}, false, 70.0f},
      {"through a junction and on", {30, 0, 60}, {150, 0, 60}, false, 120.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavHit hit;
    EXPECT_EQ(city.Raycast(c.from, c.to, hit), c.blocked);
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.distance, c.distance, 0.6f) << "eroded by the agent radius";
    EXPECT_NEAR(hit.position.y, 0.0f, 0.3f);
  }
  // From off the mesh (inside a block, far away, not a number): nothing.
  for (const Vec3& from : {Vec3{30, 0, 30}, Vec3{5000, 0, 5000}, Vec3{std::nanf(""), 0, 0}}) {
    NavHit hit;
    EXPECT_FALSE(city.Raycast(from, {60, 0, 100}, hit));
    EXPECT_FALSE(hit.hit);
  }
  NavHit hit;
  EXPECT_FALSE(NavMesh().Raycast({0, 0, 0}, {1, 0, 0}, hit));
}

TEST(NavPathTest, LongPathsSurviveASmallSearchBudget) {
  // With a tiny node pool every search runs out of room many times; the path
  // continues from where each round stopped and still reaches the goal.
  NavMesh city;
  city.SetSearchLimits(16, 4);  // kept when the data comes in
  const std::vector<uint8_t> bytes = City().ToBytes();
  ASSERT_TRUE(city.FromBytes(bytes.data(), bytes.size(), "copy"));
  for (bool anyAngle : {true, false}) {
    SCOPED_TRACE(anyAngle ? "any-angle" : "plain");
    city.SetAnyAngleSearch(anyAngle);
    NavPath path;
    ASSERT_TRUE(city.CalculatePath({0, 0, 30}, {240, 0, 210}, path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_GT(city.LastPathStats().searchRounds, 3);
    Vec3 where;
    EXPECT_FALSE(PathEntersBlock(path, where)) << where.x << ", " << where.z;
    EXPECT_LT(Vec3::Distance(path.corners.back(), {240, 0, 210}), 0.5f);
    EXPECT_LE(path.Length(), 420.0f + kSpacing);

    // The island stays out of reach however many rounds run.
    ASSERT_TRUE(city.CalculatePath({0, 0, 30}, {320, 0, 20}, path));
    EXPECT_EQ(path.status, NavPathStatus::Partial);
  }
}

TEST(NavPathTest, RandomPointsLieOnTheRoadsAndRepeatWithTheSeed) {
  engine::Random a(42), b(42);
  for (int i = 0; i < 200; ++i) {
    Vec3 p, q;
    ASSERT_TRUE(City().SampleRandomPoint(a, p));
    ASSERT_TRUE(City().SampleRandomPoint(b, q));
    EXPECT_EQ(p, q);
    NavHit hit;
    ASSERT_TRUE(City().FindNearestPoint(p, 1.0f, hit));
    EXPECT_LT(hit.distance, 0.3f);
    for (const Rect& r : Blocks()) EXPECT_FALSE(r.Contains(p.x, p.z));
  }
  NavMesh empty;
  Vec3 p;
  EXPECT_FALSE(empty.SampleRandomPoint(a, p));
  EXPECT_FALSE(City().SampleRandomPoint(a, p, 1u << 5)) << "no polygon has area 5";
}

TEST(NavPathTest, RandomQueriesAnywhereKeepTheirPromises) {
  // Points on, near, above, below and far off the city: whatever the answer,
  // it is consistent and nothing crashes.
  engine::Random random(3);
  const NavMesh& city = City();
  for (int i = 0; i < 400; ++i) {
    const Vec3 from{random.Range(-100.0f, 450.0f), random.Range(-5.0f, 5.0f), random.Range(-100.0f, 350.0f)};
    const Vec3 to{random.Range(-100.0f, 450.0f), random.Range(-5.0f, 5.0f), random.Range(-100.0f, 350.0f)};
    const float range = random.Range(0.0f, 60.0f);
    NavHit hit;
    if (city.FindNearestPoint(from, range, hit)) {
      EXPECT_LE(hit.distance, range);
      EXPECT_NEAR(Vec3::Distance(hit.position, from), hit.distance, 1e-3f);
    }
    NavPath path;
    const bool found = city.CalculatePath(from, to, path);
    EXPECT_EQ(found, path.status != NavPathStatus::Invalid);
    EXPECT_EQ(found, !path.corners.empty());
    if (!found) continue;
    const Vec3 snap = city.PathSnapExtents();
    EXPECT_LE(std::fabs(path.corners.front().x - from.x), snap.x + 1e-3f);
    EXPECT_LE(std::fabs(path.corners.front().z - from.z), snap.z + 1e-3f);
    if (path.status == NavPathStatus::Complete) {
      EXPECT_LE(std::fabs(path.corners.back().x - to.x), snap.x + 1e-3f);
      EXPECT_LE(std::fabs(path.corners.back().z - to.z), snap.z + 1e-3f);
    }
  }
}
