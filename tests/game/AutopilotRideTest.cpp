// The autopilot on the real bike: the catalogue's first bike with its real
// physics, read through the input manager, ridden by the autopilot's virtual
// axes alone — round a rectangle of lanes on the flat test street, and from
// the free-ride spawn of a real city along its own lane network.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/maps/MapScenes.h"
#include "content/vehicles/RideCourse.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/autopilot/Autopilot.h"
#include "game/LaneFixture.h"
#include "traffic/LaneBezierHandler.h"
#include "vehicles/BikeControl.h"
#include "world/MapContents.h"

using autopilot_test::MakeLane;
using engine::Vec3;
using Map = TrafficLaneManager::MapTrafficData;

namespace {

// A 240 x 120 m rectangle of one lane round from `o`, ridden clockwise from
// above (first +Z), with corners of about 15 m radius: side i, then corner i.
Map Rectangle(engine::World& world, const Vec3& o) {
  const float w = 120, l = 240, r = 15;
  const Vec3 c[4] = {o + Vec3{0, 0, l}, o + Vec3{w, 0, l}, o + Vec3{w, 0, 0}, o};
  const Vec3 in[4] = {{0, 0, -r}, {-r, 0, 0}, {0, 0, r}, {r, 0, 0}};   // before each corner
  const Vec3 out[4] = {{r, 0, 0}, {0, 0, -r}, {-r, 0, 0}, {0, 0, r}};  // after it
  Map map;
  map.RoadData.resize(1);
  auto& lanes = map.RoadData[0].Lanes;
  for (int i = 0; i < 4; ++i) {
    TrafficLaneManager::Lane side, corner;
    side.Bezier = MakeLane(world, c[(i + 3) % 4] + out[(i + 3) % 4], c[i] + in[i], nullptr);
    side.JointLanes = {{0, 2 * i + 1}};
    corner.Bezier = MakeLane(world, c[i] + in[i], c[i] + out[i], &c[i]);
    corner.JointLanes = {{0, (2 * i + 2) % 8}};
    lanes.push_back(side);
    lanes.push_back(corner);
  }
  map.RoadData[0].LaneCount = 8;
  map.RoadCount = 1;
  return map;
}

// The input manager and the autopilot in the course's world, riding its bike.
Autopilot* Mount(content::RideCourse& course, const Map* lanes) {
  course.world().CreateObject("Input")->AddComponent<InputManager>();
  auto* pilot = course.world().CreateObject("Autopilot")->AddComponent<Autopilot>();
  pilot->FollowMissions = false;
  pilot->SetVehicle(&course.rig().root->transform(), course.rig().body);
  pilot->SetLaneNetwork(lanes);
  return pilot;
}

}  // namespace

TEST(AutopilotRide, TheRealBikeGoesRoundTheRectangleAndStopsAtTheGoal) {
  const Vec3 start{0, 0, -2000};
  content::RideCourse course(0, 1.0 / 60.0, true, start);
  const Map lanes = Rectangle(course.world(), start + Vec3{0, 0, -10});
  Autopilot* pilot = Mount(course, &lanes);
  // Up the long side, across the top and most of the way down the other side.
  const Vec3 goal = start + Vec3{120, 0, 100};
  pilot->RideTo(goal);
  float fastest = 0, worst = 0;
  const bool arrived = course.Until([&] {
    fastest = std::max(fastest, course.Mph());
    const auto& route = pilot->Driver().RoutePoints();
    float d = 1e30f;
    for (size_t i = 0; i + 1 < route.size(); ++i) {
      float f = 0;
      d = std::min(d, autopilot::FlatDistance(course.Position(), autopilot::NearestOnSegment(course.Position(), route[i], route[i + 1], f)));
    }
    if (route.size() >= 2) worst = std::max(worst, d);
    return pilot->Driver().Arrived() && course.Mph() < 1.0f;
  }, 90);
  EXPECT_TRUE(arrived);
  EXPECT_TRUE(pilot->Engaged);
  EXPECT_FALSE(course.bike().Crashed);
  EXPECT_EQ(pilot->RoutesPlanned(), 1);  // no wrong turn, no backing out
  EXPECT_LT(autopilot::FlatDistance(course.Position(), goal), 6.0f);
  EXPECT_GT(fastest, 40.0f);
  EXPECT_LT(worst, 4.0f);
}

TEST(AutopilotRide, TheRealBikeTakesACityStreetFromTheFreeRideSpawn) {
  content::RideCourse course(0, 1.0 / 60.0, false, {0, 5, 0});
  engine::GameObject* map = content::MapScenes::Build(course.world(), 0);
  ASSERT_NE(map, nullptr);
  MapContents* contents = map->GetComponent<MapContents>();
  ASSERT_TRUE(contents && contents->FreeplaySpawn);
  engine::Transform& t = course.rig().root->transform();
  t.SetPositionAndRotation(contents->FreeplaySpawn->Position() + Vec3(0, 0.3f, 0), contents->FreeplaySpawn->Rotation());
  course.bike().StandUpright();
  course.Seconds(1);
  Autopilot* pilot = Mount(course, &contents->TrafficData);
  // A goal some 400 m of lanes ahead: the end of a tour from the spawn.
  const autopilot::LaneRoutePlanner planner(contents->TrafficData);
  const auto tour = planner.Wander(course.Position(), t.Forward(), 400.0f, 3);
  ASSERT_TRUE(tour.onLanes);
  const Vec3 goal = tour.points.back();
  pilot->RideTo(goal);
  const bool arrived = course.Until([&] { return pilot->Driver().Arrived(); }, 120);
  EXPECT_TRUE(arrived) << "left " << pilot->Driver().RemainingDistance() << " m, planned " << pilot->RoutesPlanned();
  EXPECT_LT(autopilot::FlatDistance(course.Position(), goal), 8.0f);
  EXPECT_FALSE(course.bike().Crashed);
}
