// Mission-authoring lookups on the lane network: points along lanes, the
// nearest road point (across the edges), random points and road routes.
#include <gtest/gtest.h>

#include <cmath>

#include "content/maps/CityGenerator.h"
#include "content/maps/RoadNetwork.h"
#include "engine/core/Random.h"

using content::RoadNetwork;
using engine::Vec3;

namespace {
const content::CityData& City(int id) {
  static const content::CityData cities[2] = {content::CityGenerator::Generate(0), content::CityGenerator::Generate(1)};
  return cities[id];
}
}  // namespace

TEST(RoadNetwork, PointsAlongALaneAreEvenAndHeadAlongIt) {
  const RoadNetwork net(City(0));
  const content::LaneAddress lane = City(0).spawn.lane;
  const auto points = net.PointsAlongLane(lane, 10.0f);
  ASSERT_GE(points.size(), 5u);
  EXPECT_EQ(points.front().t, 0.0f);
  EXPECT_EQ(points.back().t, 1.0f);
  for (size_t i = 1; i < points.size(); ++i) {
    EXPECT_LE(Vec3::Distance(points[i].position, points[i - 1].position), 10.5f);
    const Vec3 step = points[i].position - points[i - 1].position;
    EXPECT_LT(Vec3::Angle(points[i].heading * Vec3::Forward(), step), 5.0f);
  }
}

TEST(RoadNetwork, NearestFindsTheLaneBesideAPointAndWorksAcrossTheEdge) {
  const RoadNetwork net(City(1));
  engine::Random random(3);
  for (int k = 0; k < 10; ++k) {
    const content::RoadPoint p = net.RandomPoint(random);
    const content::RoadPoint back = net.Nearest(p.position);
    EXPECT_LT(back.distance, 0.05f);
    // Two metres to the side of the lane (lanes are 5 m apart): still the nearest road point, 2 m off.
    const Vec3 side = p.heading * Vec3::Right();
    const content::RoadPoint off = net.Nearest(p.position + side * 1.5f);
    EXPECT_NEAR(off.distance, 1.5f, 0.1f);
  }
  // A position just past an edge finds the road just inside the other edge.
  const content::RoadPoint spawn = net.PointOnLane(City(1).spawn.lane, 0.5f);
  const Vec3 past{spawn.position.x + City(1).mapSize, 0, spawn.position.z};
  EXPECT_LT(net.Nearest(past).distance, 1.0f);
}

TEST(RoadNetwork, RoutesFollowTheLanesToTheirGoal) {
  for (int id : {0, 1}) {
    SCOPED_TRACE(id);
    const RoadNetwork net(City(id));
    engine::Random random(11);
    for (int k = 0; k < 6; ++k) {
      const Vec3 from = City(id).spawn.position, to = net.RandomPoint(random).position;
      const std::vector<Vec3> route = net.Route(from, to);
      ASSERT_GE(route.size(), 2u);
      EXPECT_LT(Vec3::Distance(route.front(), from), 3.0f);
      // The route ends on the goal, perhaps one map size over (routes are continuous).
      Vec3 d = route.back() - to;
      d.x -= City(id).mapSize * std::round(d.x / City(id).mapSize);
      d.z -= City(id).mapSize * std::round(d.z / City(id).mapSize);
      EXPECT_LT(d.Length(), 0.5f);
      for (size_t i = 1; i < route.size(); ++i) ASSERT_LT(Vec3::Distance(route[i], route[i - 1]), 40.0f);
    }
  }
}
