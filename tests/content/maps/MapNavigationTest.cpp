// The navigation mesh of each map's drivable surface finds paths from the
// free-ride spawn to random points on the roads, including near the edges.
#include <gtest/gtest.h>

#include <cmath>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapGeometryBuilder.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMeshBuilder.h"
#include "traffic/Bezier.h"

using engine::Vec3;

class MapNavigation : public ::testing::TestWithParam<int> {};

TEST_P(MapNavigation, SpawnReachesRandomRoadPoints) {
  const content::CityData city = content::CityGenerator::Generate(GetParam());
  const engine::Mesh drivable = content::MapGeometryBuilder::Drivable(city);
  engine::NavGeometry roads;
  roads.AddMesh(drivable.positions, drivable.indices);
  engine::NavBakeReport report;
  auto mesh = engine::NavMeshBuilder::Bake(roads, engine::NavBakeSettings{}, &report);
  ASSERT_TRUE(mesh);
  ASSERT_FALSE(mesh->IsEmpty());
  const float half = city.mapSize / 2;
  auto wrap = [&](float v) { return v - city.mapSize * std::floor((v + half) / city.mapSize); };
  engine::Random random(7);
  int complete = 0, asked = 0;
  for (int k = 0; k < 24; ++k) {
    const auto& road = city.roads[random.Range(0, static_cast<int>(city.roads.size()))];
    const auto& lane = road.lanes[random.Range(0, static_cast<int>(road.lanes.size()))];
    Vec3 p = lane.controls ? Bezier::GetPoint(lane.points[0], lane.points[1], lane.points[2], lane.points[3], 0.5f)
                           : (lane.points[0] + lane.points[3]) * 0.5f;
    p = {wrap(p.x), p.y, wrap(p.z)};
    engine::NavPath path;
    ++asked;
    ASSERT_TRUE(mesh->CalculatePath(city.spawn.position, p, path)) << p.x << " " << p.z;
    if (path.status == engine::NavPathStatus::Complete) ++complete;
    EXPECT_LT(Vec3::Distance(path.corners.back(), p), 3.0f) << p.x << " " << p.z;
  }
  EXPECT_EQ(complete, asked);
  // Along the spawn's avenue to just inside either edge of the map: the road surface is whole there.
  for (float x : {half - 30.0f, half - 2.0f, -half + 2.0f, -half + 30.0f}) {
    engine::NavPath path;
    const Vec3 to{x, 0, city.spawn.position.z};
    ASSERT_TRUE(mesh->CalculatePath(city.spawn.position, to, path)) << x;
    EXPECT_EQ(path.status, engine::NavPathStatus::Complete) << x;
  }
  // Right by an edge of the map, on the street that crosses it.
  engine::NavHit hit;
  EXPECT_TRUE(mesh->FindNearestPoint({-half + 5.0f, 0, city.spawn.position.z}, 10.0f, hit));
  EXPECT_TRUE(mesh->FindNearestPoint({half - 5.0f, 0, city.spawn.position.z}, 10.0f, hit));
}

INSTANTIATE_TEST_SUITE_P(Cities, MapNavigation, ::testing::Values(0, 1));
