// The autopilot: routes on a small lane network (one block ringed by one-way
// lanes and a dead-end lane the other way), the driver in a closed loop with a
// simple kinematic bike (bends, arrival, queues, walls, wrong turns), the
// mission goals (pickup orders, props skirted), and the component writing the
// player's virtual axes, pressing the siren and camera keys, and handing the
// bike back when the player touches the controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/ControlBindings.h"
#include "controls/InputManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutoplayRun.h"
#include "game/LaneFixture.h"
#include "game/autopilot/AutopilotDriver.h"
#include "game/autopilot/AutopilotGoals.h"
#include "game/autopilot/FollowController.h"
#include "game/autopilot/LaneRoutePlanner.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "missions/MissionManager.h"
#include "support/InputFixture.h"
#include "traffic/LaneBezierHandler.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleManager.h"
#include "world/GameLayers.h"

using autopilot::AutopilotDriver;
using autopilot::BikeState;
using autopilot::Clearance;
using autopilot::DriveCommand;
using autopilot::LaneRoutePlanner;
using autopilot::MissionKind;
using autopilot_test::MakeLane;
using engine::Vec3;
using Map = TrafficLaneManager::MapTrafficData;

namespace {

// A 100 m block ridden clockwise seen from above (+X, then +Z, then -X, then
// -Z): road 0 holds the four sides, road 1 the four rounded corners, side i
// leads into corner i and corner i into side i + 1. Road 2 is one lane
// against side 0, 4 m beside it, that leads nowhere.
Map BuildBlock(engine::World& world) {
  Map map;
  map.RoadData.resize(3);
  const Vec3 sides[4][2] = {{{10, 0, 0}, {90, 0, 0}}, {{100, 0, 10}, {100, 0, 90}},
                            {{90, 0, 100}, {10, 0, 100}}, {{0, 0, 90}, {0, 0, 10}}};
  const Vec3 corners[4] = {{100, 0, 0}, {100, 0, 100}, {0, 0, 100}, {0, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    TrafficLaneManager::Lane side;
    side.Bezier = MakeLane(world, sides[i][0], sides[i][1], nullptr);
    side.JointLanes = {{1, i}};
    map.RoadData[0].Lanes.push_back(side);
    TrafficLaneManager::Lane corner;
    corner.RoadID = 1;
    corner.Bezier = MakeLane(world, sides[i][1], sides[(i + 1) % 4][0], &corners[i]);
    corner.JointLanes = {{0, (i + 1) % 4}};
    map.RoadData[1].Lanes.push_back(corner);
  }
  TrafficLaneManager::Lane back;
  back.RoadID = 2;
  back.Bezier = MakeLane(world, {90, 0, 4}, {10, 0, 4}, nullptr);
  map.RoadData[2].Lanes.push_back(back);
  for (auto& road : map.RoadData) road.LaneCount = static_cast<int>(road.Lanes.size());
  map.RoadCount = 3;
  return map;
}

// Flat distance from p to the nearest of a polyline's segments.
float DistanceToPolyline(const Vec3& p, const std::vector<Vec3>& line) {
  float best = 1e30f;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    float f = 0.0f;
    best = std::min(best, autopilot::FlatDistance(p, autopilot::NearestOnSegment(p, line[i], line[i + 1], f)));
  }
  return best;
}

class LaneRoutes : public ::testing::Test {
 protected:
  engine::World world;
  Map map = BuildBlock(world);
  LaneRoutePlanner planner{map};
  int Node(int road, int lane) const { return planner.NodeOf(road, lane); }
};

}  // namespace

TEST_F(LaneRoutes, FollowsTheJointLanesRoundTheCornerToTheGoal) {
  const auto route = planner.Plan({20, 0, 1}, {1, 0, 0}, {100, 0, 60});
  EXPECT_TRUE(route.onLanes);
  EXPECT_EQ(route.nodes, (std::vector<int>{Node(0, 0), Node(1, 0), Node(0, 1)}));
  // 70 m to the corner, about 16 m round it, 50 m up side 1.
  EXPECT_NEAR(route.length, 137.0f, 5.0f);
  // Every point after the rider lies on the lanes ridden.
  std::vector<Vec3> lanes;
  for (int n : route.nodes)
    for (const Vec3& p : planner.Nodes()[n].points) lanes.push_back(p);
  for (size_t i = 1; i < route.points.size(); ++i) EXPECT_LT(DistanceToPolyline(route.points[i], lanes), 0.5f) << i;
}

TEST_F(LaneRoutes, AGoalBehindIsReachedAgainstTheLaneOnlyWhenGoingRoundIsFarLonger) {
  // 60 m back along side 0 against its way, rather than 320 m round the block.
  const auto back = planner.Plan({80, 0, 0}, {1, 0, 0}, {20, 0, 0});
  ASSERT_TRUE(back.onLanes);
  EXPECT_EQ(back.nodes, (std::vector<int>{Node(0, 0)}));
  EXPECT_EQ(back.reversed, (std::vector<bool>{true}));
  EXPECT_NEAR(back.length, 60.0f, 1.0f);
  // Halfway up side 3: 110 m back against three lanes, or 260 m the lanes' way round.
  const auto round = planner.Plan({80, 0, 0}, {1, 0, 0}, {0, 0, 50});
  ASSERT_TRUE(round.onLanes);
  EXPECT_EQ(round.nodes, (std::vector<int>{Node(0, 0), Node(1, 0), Node(0, 1), Node(1, 1), Node(0, 2), Node(1, 2),
                                           Node(0, 3)}));
  EXPECT_EQ(std::count(round.reversed.begin(), round.reversed.end(), true), 0);
  EXPECT_NEAR(round.length, 260.0f, 10.0f);
}

TEST_F(LaneRoutes, TheNearestLaneIsTheOneRunningTheBikesWay) {
  struct Case { Vec3 heading; int road; };
  for (const Case& c : {Case{{1, 0, 0}, 0}, Case{{-1, 0, 0}, 2}, Case{{0, 0, 0}, 2}}) {
    SCOPED_TRACE(c.road);
    const auto spot = planner.Nearest({50, 0, 2.5f}, c.heading);
    ASSERT_GE(spot.node, 0);
    EXPECT_EQ(planner.Nodes()[spot.node].road, c.road);
    EXPECT_NEAR(spot.along, 40.0f, 0.5f);
  }
}

TEST_F(LaneRoutes, FromADeadEndItTurnsRoundAndWithNoLanesRidesStraight) {
  // Nothing leads on from the lane against side 0: turn round onto side 0.
  const auto turned = planner.Plan({50, 0, 4}, {-1, 0, 0}, {100, 0, 60});
  ASSERT_TRUE(turned.onLanes);
  EXPECT_EQ(turned.nodes.front(), Node(0, 0));
  EXPECT_EQ(turned.nodes.back(), Node(0, 1));
  const auto tour = planner.Wander({12, 0, 4}, {-1, 0, 0}, 200.0f, 1);
  ASSERT_FALSE(tour.nodes.empty());
  EXPECT_EQ(tour.nodes.front(), Node(0, 0));
  // Behind the bike on the dead-end lane, which no lane leads into: turned
  // round onto it and ridden against its way.
  const auto against = planner.Plan({20, 0, 1}, {1, 0, 0}, {70, 0, 6});
  ASSERT_TRUE(against.onLanes);
  EXPECT_EQ(against.nodes, (std::vector<int>{Node(2, 0)}));
  EXPECT_EQ(against.reversed, (std::vector<bool>{true}));
  const Map empty;
  const LaneRoutePlanner none(empty);
  EXPECT_FALSE(none.Plan({0, 0, 0}, {1, 0, 0}, {100, 0, 60}).onLanes);
  EXPECT_EQ(none.Nearest({0, 0, 0}).node, -1);
}

TEST_F(LaneRoutes, ATourTakesOnlySuccessorsAndRunsItsLength) {
  const auto tour = planner.Wander({20, 0, 0}, {1, 0, 0}, 1000.0f, 7);
  EXPECT_GE(tour.length, 1000.0f);
  for (size_t i = 1; i < tour.nodes.size(); ++i) {
    const auto& next = planner.Nodes()[tour.nodes[i - 1]].next;
    EXPECT_NE(std::find(next.begin(), next.end(), tour.nodes[i]), next.end()) << i;
  }
}

namespace {

// A kinematic bike: throttle accelerates, negative throttle brakes and then
// reverses, steering turns it with a 1.4 m wheelbase, and the tyres give no
// more than `grip` of sideways acceleration (a turn demanding more is held to
// it and counted as a slide; the driver plans bends at half of it and may
// correct at up to all of it). Walls stop it dead.
struct TestBike {
  Vec3 position;
  float heading = 0.0f;  // radians, 0 = +Z, positive turns right
  float speed = 0.0f;
  float grip = 12.5f;
  float wallZ = 1e30f;
  int slides = 0;

  Vec3 Forward() const { return {std::sin(heading), 0.0f, std::cos(heading)}; }
  BikeState State() const { return {position, Forward(), speed, false}; }
  void Step(const DriveCommand& cmd, float dt) {
    if (cmd.throttle >= 0.0f)
      speed += 5.0f * cmd.throttle * dt;
    else if (speed > 0.0f)
      speed = std::max(0.0f, speed + 8.0f * cmd.throttle * dt);
    else
      speed = std::max(-4.0f, speed + 3.0f * cmd.throttle * dt);
    speed = std::min(speed, 32.0f);
    float yawRate = speed * std::tan(cmd.steer * 30.0f / 57.29578f) / 1.4f;
    if (std::fabs(speed * yawRate) > grip) {
      ++slides;
      yawRate = std::copysign(grip / std::max(std::fabs(speed), 0.1f), yawRate);
    }
    heading += yawRate * dt;
    position = position + Forward() * (speed * dt);
    if (position.z > wallZ) {
      position.z = wallZ;
      if (speed > 0.0f) speed = 0.0f;
    }
  }
};

constexpr float kDt = 1.0f / 60.0f;

std::vector<Vec3> Straight(float length) { return {{0, 0, 0}, {0, 0, length}}; }

}  // namespace

TEST_F(LaneRoutes, TheDriverRidesTheBlockSlowingForTheCornersAndStopsAtTheGoal) {
  // About twice round the block, right-hand corners, then the tour's end as the goal.
  TestBike bike;
  bike.position = {15, 0, 0};
  bike.heading = 90.0f / 57.29578f;  // +X
  auto route = planner.Wander(bike.position, bike.Forward(), 700.0f, 1);
  const Vec3 goal = route.points.back();
  AutopilotDriver driver;
  driver.SetRoute(route.points);
  float worst = 0.0f, fastest = 0.0f, fastestInCorner = 0.0f;
  int frames = 0;
  for (; frames < 60 * 120 && !driver.Arrived(); ++frames) {
    const DriveCommand cmd = driver.Update(bike.State(), Clearance{}, kDt);
    EXPECT_FALSE(cmd.replan) << frames;
    bike.Step(cmd, kDt);
    worst = std::max(worst, DistanceToPolyline(bike.position, route.points));
    fastest = std::max(fastest, bike.speed);
    const bool inCorner = (bike.position.x > 92 || bike.position.x < 8) && (bike.position.z > 92 || bike.position.z < 8);
    if (inCorner) fastestInCorner = std::max(fastestInCorner, bike.speed);
  }
  for (int i = 0; i < 300; ++i) bike.Step(driver.Update(bike.State(), Clearance{}, kDt), kDt);
  EXPECT_TRUE(driver.Arrived());
  EXPECT_LT(worst, 3.0f);
  EXPECT_EQ(bike.slides, 0);
  EXPECT_GT(fastest, 20.0f);                        // flat out on the sides
  EXPECT_LT(fastestInCorner, 0.75f * fastest);      // braked for the bends
  EXPECT_LT(autopilot::FlatDistance(bike.position, goal), 5.0f);
  EXPECT_LT(std::fabs(bike.speed), 0.5f);
}

TEST(AutopilotDriverTest, ARouteThatTurnsBackOnItselfIsRiddenRoundTheTurn) {
  // Up a street to a pickup at 80 m and straight back down it (the next
  // pickup behind): the bike must ride up to the turn, not take the way
  // back for the way there, and once turned ride the way back instead of
  // circling at the turn (its place on the route sliding back with it).
  TestBike bike;
  AutopilotDriver driver;
  driver.SetRideThrough(true);
  driver.SetRoute({{0, 0, 0}, {0, 0, 80}, {-2, 0, 0}});
  float reach = 0.0f, widest = 0.0f;
  int frames = 0;
  for (; frames < 60 * 40 && driver.RemainingDistance() > 5.0f; ++frames) {
    bike.Step(driver.Update(bike.State(), Clearance{}, kDt), kDt);
    reach = std::max(reach, bike.position.z);
    widest = std::max(widest, std::fabs(bike.position.x));
  }
  EXPECT_LT(driver.RemainingDistance(), 5.0f);
  EXPECT_GT(reach, 74.0f);
  EXPECT_LT(widest, 20.0f);
  EXPECT_EQ(bike.slides, 0);
}

TEST(AutopilotDriverTest, QueuesBehindACarAndGoesOnWhenItMoves) {
  TestBike bike;
  AutopilotDriver driver;
  driver.SetRoute(Straight(400.0f));
  float carZ = 120.0f;
  float closest = 1e30f;
  int stoppedAt = -1;
  bool reversed = false;
  for (int frame = 0; frame < 60 * 25; ++frame) {
    if (stoppedAt < 0 && frame > 60 && std::fabs(bike.speed) < 0.5f) stoppedAt = frame;
    if (stoppedAt >= 0 && frame == stoppedAt + 150) carZ = 1e30f;  // the queue moves off after 2.5 s
    Clearance clear;
    const float gap = carZ - bike.position.z - 2.0f;  // to the car's back
    if (gap < 60.0f) clear.ahead = clear.left = clear.right = gap;
    if (carZ < 1e29f) closest = std::min(closest, gap);
    const DriveCommand cmd = driver.Update(bike.State(), clear, kDt);
    reversed = reversed || driver.Reversing();
    bike.Step(cmd, kDt);
  }
  EXPECT_FALSE(reversed);  // a short wait in a queue is not being stuck
  ASSERT_GE(stoppedAt, 0);
  EXPECT_GT(closest, 2.0f);
  EXPECT_LT(closest, 10.0f);
  EXPECT_GT(bike.speed, 10.0f);
}

// A car comes out of a side street to cross the bike's way just as the bike
// gets there: watching the crossing, the bike lets it by (slowing, not
// stopping) and rides on; cars that do not cross its way never slow it.
TEST(AutopilotDriverTest, LetsACarCrossingItsWayBy) {
  const float kCrossingZ = 100.0f, kCarSpeed = 15.0f;
  // Rides up the street with a car crossing it at the junction, the car
  // setting off at `carX`; the nearest the two come, and the bike's slowest.
  auto ride = [&](float carX, bool watch, float& slowest, float& passedAt) {
    TestBike bike;
    bike.speed = 25.0f;
    AutopilotDriver driver;
    driver.SetRideThrough(true);
    driver.SetRoute(Straight(400.0f));
    float closest = 1e30f;
    slowest = 1e30f;
    passedAt = -1.0f;
    for (int frame = 0; frame < 60 * 10; ++frame) {
      const Vec3 car{carX + kCarSpeed * kDt * static_cast<float>(frame), 0, kCrossingZ};
      driver.SetSpeedCap(watch ? autopilot::CrossTrafficSpeed(driver.RouteAhead(), bike.speed,
                                                              {{car, {kCarSpeed, 0, 0}}}, driver.Tuning().braking)
                               : -1.0f);
      bike.Step(driver.Update(bike.State(), Clearance{}, kDt), kDt);
      closest = std::min(closest, autopilot::FlatDistance(bike.position, car));
      slowest = std::min(slowest, bike.speed);
      if (passedAt < 0.0f && bike.position.z > kCrossingZ) passedAt = static_cast<float>(frame) * kDt;
    }
    return closest;
  };
  float slowest = 0.0f, passedAt = 0.0f;
  ride(-1e4f, false, slowest, passedAt);  // no car near: when the bike gets to the junction
  ASSERT_GT(passedAt, 0.0f);
  const float carX = -kCarSpeed * passedAt;
  EXPECT_LT(ride(carX, false, slowest, passedAt), 1.5f);  // blind to it: into its side
  EXPECT_GT(ride(carX, true, slowest, passedAt), 4.0f);
  EXPECT_GT(slowest, 8.0f);  // let by on the move
  EXPECT_GT(passedAt, 0.0f);

  // Nothing to yield to: a car gone by, one that crosses well after the bike
  // is through, one the bike is too near to stop for and clears first, one
  // standing, one ahead the same way and one oncoming in the other lane.
  struct Case { const char* what; Vec3 position, velocity; };
  const Case cases[] = {
      {"gone by", {8, 0, 50}, {15, 0, 0}},
      {"comes long after", {-120, 0, 50}, {15, 0, 0}},
      {"too near to stop for, cleared first", {-18.5f, 0, 15}, {15, 0, 0}},
      {"standing across the junction", {-5, 0, 50}, {0.5f, 0, 0}},
      {"ahead the same way", {0, 0, 40}, {0, 0, 10}},
      {"oncoming", {-3, 0, 60}, {0, 0, -15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GT(autopilot::CrossTrafficSpeed(Straight(400.0f), 25.0f, {{c.position, c.velocity}}, 6.0f), 1e29f);
  }
}

namespace {
// Flat distance along a cast from `from` in `dir` to a box centred at `c`
// with half sizes `h` (x, z); 60 m when it misses.
float CastToBox(const Vec3& from, const Vec3& dir, const Vec3& c, const Vec3& h) {
  float near = 0.0f, far = 60.0f;
  for (int axis : {0, 2}) {
    const float o = from[axis], d = dir[axis], lo = c[axis] - h[axis], hi = c[axis] + h[axis];
    if (std::fabs(d) < 1e-6f) {
      if (o < lo || o > hi) return 60.0f;
      continue;
    }
    float t0 = (lo - o) / d, t1 = (hi - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    near = std::max(near, t0);
    far = std::min(far, t1);
  }
  return near <= far ? near : 60.0f;
}
}  // namespace

TEST(AutopilotDriverTest, GoesRoundACarThatNeverMoves) {
  TestBike bike;
  AutopilotDriver driver;
  driver.SetRoute(Straight(400.0f));
  const Vec3 car{0.3f, 0, 100}, half{1.0f, 0, 2.5f};
  bool reversed = false, hit = false;
  for (int frame = 0; frame < 60 * 40 && bike.position.z < 130.0f; ++frame) {
    auto cast = [&](float degrees) {
      const float a = bike.heading + degrees / 57.29578f;
      return CastToBox(bike.position, {std::sin(a), 0, std::cos(a)}, car, half);
    };
    const Clearance clear{cast(0), cast(-20), cast(20)};
    const DriveCommand cmd = driver.Update(bike.State(), clear, kDt);
    reversed = reversed || driver.Reversing();
    bike.Step(cmd, kDt);
    hit = hit || (std::fabs(bike.position.x - car.x) < half.x && std::fabs(bike.position.z - car.z) < half.z);
  }
  EXPECT_TRUE(reversed);
  EXPECT_FALSE(hit);
  EXPECT_GT(bike.position.z, 130.0f);  // past it and on along the route
}

TEST(AutopilotDriverTest, SteersToTheFreerSideOfACarAhead) {
  AutopilotDriver driver;
  driver.SetRoute(Straight(400.0f));
  const BikeState bike{{0, 0, 10}, {0, 0, 1}, 12.0f, false};
  const float free = driver.Update(bike, Clearance{}, kDt).steer;
  const float rightFree = driver.Update(bike, Clearance{12.0f, 9.0f, 30.0f}, kDt).steer;
  const float leftFree = driver.Update(bike, Clearance{12.0f, 30.0f, 9.0f}, kDt).steer;
  EXPECT_GT(rightFree, free + 0.2f);
  EXPECT_LT(leftFree, free - 0.2f);
}

TEST(AutopilotDriverTest, BacksOutOfAWallAndAsksForANewRoute) {
  TestBike bike;
  bike.wallZ = 50.0f;
  AutopilotDriver driver;
  driver.SetRoute(Straight(400.0f));
  int reversedAt = -1, replanAt = -1;
  float backedTo = 1e30f;
  for (int frame = 0; frame < 60 * 20 && replanAt < 0; ++frame) {
    const DriveCommand cmd = driver.Update(bike.State(), Clearance{}, kDt);
    if (driver.Reversing() && reversedAt < 0) reversedAt = frame;
    if (cmd.replan) replanAt = frame;
    bike.Step(cmd, kDt);
    if (reversedAt >= 0) backedTo = std::min(backedTo, bike.position.z);
  }
  ASSERT_GE(reversedAt, 0);
  ASSERT_GT(replanAt, reversedAt);
  EXPECT_LT(backedTo, 48.0f);
}

TEST(AutopilotDriverTest, AWrongTurnAsksForANewRouteAndACrashLetsGo) {
  AutopilotDriver driver;
  driver.SetRoute(Straight(400.0f));
  BikeState away{{40, 0, 0}, {0, 0, 1}, 10.0f, false};
  int replans = 0;
  for (int frame = 0; frame < 90; ++frame) replans += driver.Update(away, Clearance{}, kDt).replan ? 1 : 0;
  EXPECT_EQ(replans, 1);
  const BikeState crashed{{0, 0, 10}, {0, 0, 1}, 5.0f, true};
  const DriveCommand cmd = driver.Update(crashed, Clearance{}, kDt);
  EXPECT_EQ(cmd.throttle, 0.0f);
  EXPECT_EQ(cmd.steer, 0.0f);
}

TEST(AutopilotGoalsTest, PickupsInAShortOrder) {
  // Nearest first would take 5 m, then -8 m, then ride 38 m out to 30 m (56 m
  // in all); going to -8 m first and turning back is 46 m.
  const std::vector<Vec3> pickups{{5, 0, 0}, {-8, 0, 0}, {30, 0, 0}};
  const auto order = autopilot::OrderPickups({0, 0, 0}, pickups);
  EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
  float length = 0.0f;
  Vec3 at{0, 0, 0};
  for (int i : order) {
    length += autopilot::FlatDistance(at, pickups[i]);
    at = pickups[i];
  }
  EXPECT_FLOAT_EQ(length, 46.0f);
  EXPECT_TRUE(autopilot::OrderPickups({0, 0, 0}, {}).empty());
  EXPECT_EQ(autopilot::OrderPickups({0, 0, 0}, {{3, 0, 3}}), (std::vector<int>{0}));
}

TEST(AutopilotGoalsTest, PickupsInTheShortestOrderByTheRideGiven) {
  // A street walked round a long block with a pickup halfway along each side
  // and the start just short of the first: nearest first (then 2-opt) is
  // drawn off to the far corner; the shortest ride goes round.
  const Vec3 start{937, 0, 937};
  const std::vector<Vec3> pickups{{562, 0, 749},  {578, 0, 1124}, {911, 0, 1124}, {562, 0, 1498},
                                  {937, 0, 1498}, {937, 0, 1873}, {749, 0, 2061}, {562, 0, 1873}};
  EXPECT_EQ(autopilot::OrderPickups(start, pickups), (std::vector<int>{2, 4, 5, 6, 7, 3, 1, 0}));
  // The measure given is the one used: a river between the start and the
  // pickup beside it makes that one the farthest.
  const std::vector<Vec3> two{{0, 0, 10}, {0, 0, -30}};
  auto river = [](const Vec3& from, const Vec3& to) {
    const float straight = autopilot::FlatDistance(from, to);
    return (from.z < 5.0f) != (to.z < 5.0f) ? straight + 200.0f : straight;
  };
  EXPECT_EQ(autopilot::OrderPickups({0, 0, 0}, two), (std::vector<int>{0, 1}));
  EXPECT_EQ(autopilot::OrderPickups({0, 0, 0}, two, river), (std::vector<int>{1, 0}));
}

TEST(AutopilotRouteTest, ARouteSkirtsTheConesOnTheSideItPassesThem) {
  // Road works: seven cones 3 m apart, 1.2 m right of a route down the
  // street's middle, and a barrier beyond each end farther out.
  std::vector<autopilot::Obstacle> works;
  for (int k = -3; k <= 3; ++k) works.push_back({{1.2f, 0, 50.0f + 3.0f * k}, 0.22f});
  works.push_back({{2.2f, 0, 39}, 0.95f});
  works.push_back({{2.2f, 0, 61}, 0.95f});
  const float clearance = 1.1f;
  struct Case { const char* what; float lineX; };
  for (const Case& c : {Case{"beside the row", 0.0f}, Case{"right along the row", 1.2f}}) {
    SCOPED_TRACE(c.what);
    const std::vector<Vec3> route{{c.lineX, 0, 0}, {c.lineX, 0, 100}};
    const auto skirted = autopilot::SkirtObstacles(route, works, clearance);
    ASSERT_GT(skirted.size(), route.size());
    EXPECT_EQ(skirted.front(), route.front());
    EXPECT_EQ(skirted.back(), route.back());
    for (const Vec3& p : skirted) {
      for (const auto& o : works) EXPECT_GE(autopilot::FlatDistance(p, o.centre), o.radius + clearance - 0.05f);
      // Along the works every point is on the street side of the row (none
      // weaves between the cones, none goes round the barriers' side).
      if (p.z > 38.0f && p.z < 62.0f) {
        EXPECT_LT(p.x, 0.5f) << p.z;
      }
      EXPECT_NEAR(p.z, std::clamp(p.z, 0.0f, 100.0f), 1e-4f);
    }
  }
  // Nothing near it: the route as it was.
  const std::vector<Vec3> far{{-20, 0, 0}, {-20, 0, 100}};
  EXPECT_EQ(autopilot::SkirtObstacles(far, works, clearance), far);
}

TEST(AutopilotGoalsTest, FollowingKeepsEachMissionsGap) {
  struct Case { const char* what; MissionKind kind; float along, straight, suspect; float low, high; };
  const Case cases[] = {
      {"tail at its gap: the suspect's speed", MissionKind::FollowFar, 88, 88, 10, 9.9f, 10.1f},
      {"tail falling behind: catch up", MissionKind::FollowFar, 150, 150, 10, 25, 40},
      {"tail about to be seen: stop", MissionKind::FollowFar, 40, 40, 10, 0, 0},
      {"tail far behind round a corner, near as the crow flies: no nearer", MissionKind::FollowFar, 150, 70, 10, 12,
       13.5f},
      {"close follow at its gap", MissionKind::FollowNear, 22, 22, 12, 11.9f, 12.1f},
      {"close follow at speed: the gap opens", MissionKind::FollowNear, 22, 22, 25, 21, 23},
      {"suspect stopped close: stop", MissionKind::FollowNear, 15, 15, 0, 0, 0},
      {"suspect stopped farther: creep up", MissionKind::FollowNear, 30, 30, 0, 3, 3.5f},
      {"suspect backing towards the bike: no closer", MissionKind::FollowNear, 30, 30, -5, 0, 0},
      {"escort fallen behind: catch up", MissionKind::Escort, 60, 60, 8, 20, 23},
      {"ramming: no cap", MissionKind::FollowDestroy, 5, 5, 8, 1e29f, 1e31f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float v = autopilot::FollowSpeed(autopilot::FollowBand(c.kind), c.along, c.straight, c.suspect);
    EXPECT_GE(v, c.low);
    EXPECT_LE(v, c.high);
  }
}

namespace {

// A scripted suspect on a street with one right-hand corner: from `start`
// metres up the first street it pulls away, slows for the corner, speeds up
// on the second street, brakes to a stop for a while and drives on.
struct ScriptedSuspect {
  std::vector<Vec3> path;
  std::vector<float> along;
  float at = 0.0f;
  float speed = 0.0f;
  float stoppedFor = 0.0f;

  explicit ScriptedSuspect(float start) {
    path.push_back({0, 0, 0});
    for (int k = 0; k <= 12; ++k) {  // a 20 m radius quarter circle from +Z to +X
      const float a = 1.5707963f * static_cast<float>(k) / 12.0f;
      path.push_back({20.0f - 20.0f * std::cos(a), 0.0f, 200.0f + 20.0f * std::sin(a)});
    }
    path.push_back({420, 0, 220});
    along.assign(path.size(), 0.0f);
    for (size_t k = 1; k < path.size(); ++k) along[k] = along[k - 1] + autopilot::FlatDistance(path[k - 1], path[k]);
    at = start;
  }
  Vec3 PointAt(float s) const {
    for (size_t k = 1; k < path.size(); ++k)
      if (s <= along[k]) return Vec3::LerpUnclamped(path[k - 1], path[k], (s - along[k - 1]) / (along[k] - along[k - 1]));
    return path.back();
  }
  Vec3 Position() const { return PointAt(at); }
  Vec3 Velocity() const {
    const Vec3 d = PointAt(at + 0.5f) - PointAt(at);
    return d.Length() > 1e-4f ? d / d.Length() * speed : Vec3::Zero();
  }
  // Where it goes next, as a driver's path shows it.
  std::vector<Vec3> Ahead() const {
    std::vector<Vec3> ahead;
    for (size_t k = 0; k < path.size(); ++k)
      if (along[k] > at) ahead.push_back(path[k]);
    return ahead;
  }
  bool Stopped() const { return at > 420.0f && stoppedFor < 6.0f; }
  void Step(float dt) {
    float wanted = at < 150.0f ? 12.0f : at < 235.0f ? 7.0f : 18.0f;
    if (at > 380.0f && stoppedFor < 6.0f) {
      wanted = 0.0f;  // stops at 420 m
      if (speed < 0.01f) stoppedFor += dt;
    } else if (stoppedFor >= 6.0f) {
      wanted = 10.0f;
    }
    const float brake = at > 380.0f && stoppedFor < 6.0f ? std::max(0.0f, speed * speed / (2.0f * std::max(1.0f, 420.0f - at))) : 4.0f;
    speed = speed < wanted ? std::min(wanted, speed + 3.0f * dt) : std::max(wanted, speed - std::max(brake, 0.5f) * dt);
    at += speed * dt;
  }
};

}  // namespace

// The gap controller and the driver in a closed loop behind a suspect that
// speeds up, turns a corner, stops and drives on: the bike rides the
// suspect's own line round the corner, holds each mission's gap inside the
// band that keeps the best rating, never comes as near as a bump (or being
// seen) and never as far as losing it, and waits behind it while it stands.
TEST(AutopilotGoalsTest, TheGapHoldsBehindASuspectThatTurnsAndStops) {
  struct Case { MissionKind kind; float start; float nearest, farthest; };
  const Case cases[] = {
      {MissionKind::FollowNear, 30.0f, 6.0f, 70.0f},   // three stars up to 70 m
      {MissionKind::Escort, 30.0f, 6.0f, 105.0f},      // three stars up to 105 m
      {MissionKind::FollowFar, 95.0f, 49.95f, 157.05f},  // two stars or better; seen at 27 m
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const autopilot::GapBand band = autopilot::FollowBand(c.kind);
    ScriptedSuspect suspect(c.start);
    TestBike bike;  // at the street's start, facing up it
    autopilot::FollowController follow;
    AutopilotDriver driver;
    driver.SetRideThrough(true);
    float nearest = 1e30f, farthest = 0.0f, offLine = 0.0f, refresh = 0.0f;
    bool waitedBehindIt = false;
    for (int frame = 0; frame < 60 * 90 && suspect.at < 500.0f; ++frame) {
      suspect.Step(kDt);
      follow.Observe(suspect.Position(), suspect.Velocity(), suspect.Ahead());
      if ((refresh -= kDt) <= 0.0f) {
        refresh = 0.2f;
        std::vector<Vec3> route = follow.Route(bike.position);
        ASSERT_FALSE(route.empty());
        driver.UpdateRoute(std::move(route));
      }
      const float straight = autopilot::FlatDistance(bike.position, suspect.Position());
      driver.SetSpeedCap(follow.Speed(band, straight, bike.position));
      bike.Step(driver.Update(bike.State(), Clearance{}, kDt), kDt);
      nearest = std::min(nearest, straight);
      farthest = std::max(farthest, straight);
      offLine = std::max(offLine, DistanceToPolyline(bike.position, suspect.path));
      if (suspect.Stopped() && suspect.stoppedFor > 5.0f && std::fabs(bike.speed) < 0.3f) waitedBehindIt = true;
    }
    EXPECT_GT(suspect.at, 500.0f) << "the suspect's ride did not finish";
    EXPECT_GT(nearest, c.nearest);
    EXPECT_GT(nearest, band.closest * 0.8f);
    EXPECT_LT(farthest, c.farthest);
    EXPECT_LT(offLine, 3.0f);  // round the corner on its line, not across the block
    EXPECT_TRUE(waitedBehindIt);
    EXPECT_EQ(bike.slides, 0);
  }
}

// The trail a weaving suspect leaves reads as the straight street it drove
// (no bend to slow for), and a suspect backing up leaves no loop behind.
TEST(AutopilotGoalsTest, TheTrailIsTheStreetDrivenWithoutWeavingOrLoops) {
  autopilot::FollowController follow;
  for (float z = 0.0f; z <= 200.0f; z += 0.5f)
    follow.Observe({0.4f * std::sin(z * 0.3f), 0, z}, {0, 0, 15}, {});
  AutopilotDriver driver;
  driver.SetRideThrough(true);
  driver.SetRoute(follow.Route({0, 0, -5}));
  EXPECT_LE(follow.Trail().size(), 12u);  // 30 m stretches, not a sample every 2 m
  EXPECT_FLOAT_EQ(driver.BendSpeed(), driver.Tuning().maxSpeed);
  // It backs up 30 m, then drives on: the route runs once up the street.
  for (float z = 200.0f; z >= 170.0f; z -= 0.5f) follow.Observe({0, 0, z}, {0, 0, -5}, {});
  for (float z = 170.0f; z <= 185.0f; z += 0.5f) follow.Observe({0, 0, z}, {0, 0, 10}, {});
  const std::vector<Vec3> route = follow.Route({0, 0, 100});
  for (size_t k = 1; k < route.size(); ++k) EXPECT_GE(route[k].z, route[k - 1].z - 0.01f) << k;
  EXPECT_NEAR(route.back().z, 185.0f, 0.5f);
}

// Out of the suspect's way: the bike backs off from a suspect backing up
// towards it (only one in front of it), leads on along the suspect's way
// once it has gone past it, and rides round a car on the trail a lane's
// width aside, back on the line after.
TEST(AutopilotGoalsTest, TheBikeKeepsOutOfTheSuspectsWay) {
  const autopilot::GapBand band = autopilot::FollowBand(MissionKind::FollowNear);
  autopilot::FollowController follow;
  for (float z = 0.0f; z <= 100.0f; z += 1.0f) follow.Observe({0, 0, z}, {0, 0, 10}, {{0, 0, 150}, {0, 0, 250}});
  follow.Observe({0, 0, 99}, {0, 0, -5}, {{0, 0, 150}, {0, 0, 250}});  // backing up
  const Vec3 up{0, 0, 1};
  EXPECT_TRUE(follow.BackOff(band, 15.0f, {0, 0, 84}, up));
  EXPECT_FALSE(follow.BackOff(band, 40.0f, {0, 0, 59}, up));   // far enough
  EXPECT_FALSE(follow.BackOff(band, 15.0f, {0, 0, 114}, up));  // it is behind
  // Gone past it while it stood: on along its way, ahead of it.
  const std::vector<Vec3> lead = follow.Route({0, 0, 110});
  EXPECT_TRUE(follow.Passed());
  ASSERT_GE(lead.size(), 2u);
  EXPECT_GT(lead.back().z, 149.0f);
  follow.Observe({0, 0, 100}, {0, 0, 10}, {{0, 0, 150}, {0, 0, 250}});
  EXPECT_NEAR(follow.Speed(band, 10.0f, {0, 0, 110}), 10.0f + 0.4f * (band.target - 10.0f), 0.01f);
  EXPECT_EQ(follow.Speed(band, 60.0f, {0, 0, 160}), 0.0f);  // well ahead: waits for it
  // Round a car: a lane's width to the right (+X of a way up +Z), then back.
  const std::vector<Vec3> round = autopilot::SidestepRoute({{0, 0, 0}, {0, 0, 100}}, 1.0f, 3.5f);
  float widest = 0.0f;
  for (const Vec3& p : round) widest = std::max(widest, p.x);
  EXPECT_NEAR(widest, 3.5f, 0.01f);
  EXPECT_NEAR(round.front().x, 0.0f, 1e-4f);
  EXPECT_NEAR(round.back().x, 0.0f, 1e-4f);
  EXPECT_NEAR(round.back().z, 100.0f, 1e-4f);
}

TEST(FollowControllerTest, APassAtSpeedReadsAsASwerveNotAHairpin) {
  // The trail read over a tail's longer bend window: a lane's width aside
  // eased over a second's riding is taken near full speed; the same step
  // eased over a car's length, as round a car standing in the way, is slow.
  autopilot::DriverTuning tuning;
  tuning.bendWindow = 8.0f;
  const std::vector<Vec3> street{{0, 0, 0}, {0, 0, 200}};
  const std::vector<Vec3> pass = autopilot::SidestepRoute(street, -1.0f, 3.5f, 25.0f, 30.0f);
  const std::vector<Vec3> step = autopilot::SidestepRoute(street, -1.0f, 3.5f);
  float widest = 0.0f;
  for (const Vec3& p : pass) widest = std::min(widest, p.x);
  EXPECT_NEAR(widest, -3.5f, 0.01f);
  EXPECT_NEAR(pass.front().x, 0.0f, 1e-4f);
  EXPECT_NEAR(pass.back().x, 0.0f, 1e-4f);
  autopilot::AutopilotDriver driver(tuning);
  driver.SetRideThrough(true);
  driver.SetRoute(pass);
  const float swerve = driver.BendSpeed();
  driver.SetRoute(step);
  EXPECT_GT(swerve, 20.0f);
  EXPECT_LT(driver.BendSpeed(), 0.75f * swerve);
  // Already aside: the route is aside from its start.
  const std::vector<Vec3> aside = autopilot::SidestepRoute(street, 1.0f, 3.5f, 0.0f);
  EXPECT_NEAR(aside.front().x, 3.5f, 1e-3f);
  // How far a wall is from the trail decides whether a tail brakes for it.
  EXPECT_NEAR(autopilot::DistanceToRoute(street, {5, 0, 50}), 5.0f, 1e-4f);
  EXPECT_NEAR(autopilot::DistanceToRoute(street, {0, 0, 230}), 30.0f, 1e-4f);
  EXPECT_GT(autopilot::DistanceToRoute({}, {0, 0, 0}), 1e29f);
}

namespace {

class AutopilotComponent : public testing_support::InputFixture {
 protected:
  void SetUp() override {
    map_ = BuildBlock(world());
    Build([&](engine::World& w) {
      w.CreateObject("Input")->AddComponent<InputManager>();
      bike_ = w.CreateObject("Bike");
      bike_->transform().SetPosition({20, 0, 0});
      bike_->transform().SetForward({1, 0, 0});
      pilot_ = w.CreateObject("Autopilot")->AddComponent<Autopilot>();
    });
    pilot_->FollowMissions = false;
    pilot_->SetVehicle(&bike_->transform(), nullptr);
    pilot_->SetLaneNetwork(&map_);
  }
  float Axis(const char* name) const { return InputManager::Instance->GetExtraAxisVal(name); }

  Map map_;
  engine::GameObject* bike_ = nullptr;
  Autopilot* pilot_ = nullptr;
};

}  // namespace

TEST_F(AutopilotComponent, RidesThroughThePlayersVirtualAxes) {
  pilot_->RideTo({100, 0, 60});
  Step();
  EXPECT_EQ(pilot_->RoutesPlanned(), 1);
  EXPECT_GT(Axis(Autopilot::kThrottleAxis), 0.2f);
  EXPECT_NEAR(Axis(Autopilot::kSteerAxis), 0.0f, 0.1f);
  // Facing away from the route's way: it turns, and slowly.
  bike_->transform().SetForward({0, 0, 1});
  Step();
  EXPECT_GT(Axis(Autopilot::kSteerAxis), 0.9f);
  EXPECT_LE(pilot_->Driver().TargetSpeed(), 5.0f);
}

TEST_F(AutopilotComponent, ThePlayersHandTakesOver) {
  struct Case { const char* what; std::function<void()> touch; };
  const Case cases[] = {
      {"key", [&] { input().PressKey(engine::KeyCode::UpArrow); }},
      {"touch", [&] { input().TouchDown(0, {100, 100}); }},
      {"controller", [&] {
         const int slot = input().ConnectJoystick("Xbox Wireless Controller");
         input().SetJoystickAxis(slot, engine::GamepadAxis::LeftX, -0.8f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pilot_->Engaged = true;
    pilot_->RideTo({100, 0, 60});
    Step(2);
    ASSERT_TRUE(pilot_->Engaged);
    ASSERT_GT(Axis(Autopilot::kThrottleAxis), 0.0f);
    c.touch();
    Step(2);
    EXPECT_FALSE(pilot_->Engaged);
    EXPECT_EQ(Axis(Autopilot::kThrottleAxis), 0.0f);
    EXPECT_EQ(Axis(Autopilot::kSteerAxis), 0.0f);
    input().ReleaseKey(engine::KeyCode::UpArrow);
    input().TouchUp(0, {100, 100});
    for (int slot = 0; slot < input().JoystickSlotCount(); ++slot) input().DisconnectJoystick(slot);
    Step(2);
  }
}

// The menus' confirm and select keys and the reserved keys do nothing in
// play: a player (or a script) pressing them keeps the autopilot riding.
TEST_F(AutopilotComponent, TheMenusKeysLeaveItTheBike) {
  InputManager::Instance->ButtonMap = ControlBindings::DefaultButtonMap();
  pilot_->RideTo({100, 0, 60});
  Step(2);
  for (engine::KeyCode key : {engine::KeyCode::Return, engine::KeyCode::Escape, engine::KeyCode::H}) {
    input().TapKey(key);
    Step(2);
    EXPECT_TRUE(pilot_->Engaged) << engine::KeyName(key);
  }
  input().TapKey(engine::KeyCode::UpArrow);  // the throttle: a riding key
  Step(2);
  EXPECT_FALSE(pilot_->Engaged);
}

TEST_F(AutopilotComponent, RidesForTheRunningMission) {
  MissionManager missions;
  MissionManager::Instance = &missions;
  missions.Modes.resize(1);
  missions.Modes[0].Missions.resize(2);
  MissionData& collect = missions.Modes[0].Missions[0];
  collect.MissionType = MissionManager::MissionTypes::Collect;
  // Two pickups left and one already taken (switched off), which is nearer.
  for (const Vec3& p : {Vec3{60, 0, 0}, Vec3{100, 0, 60}, Vec3{30, 0, 0}}) {
    engine::GameObject* item = world().CreateObject("Pickup");
    item->transform().SetPosition(p);
    collect.ActiveItems.emplace_back(item);
  }
  collect.ActiveItems[2]->SetActive(false);
  MissionData& drive = missions.Modes[0].Missions[1];
  drive.MissionType = MissionManager::MissionTypes::DriveToDestination;
  drive.TargetLocation = {100, 0, 60};
  pilot_->FollowMissions = true;

  // A pickup is ridden through on the way to the next one: the route passes
  // the nearer pickup left and ends at the other.
  struct Case { int mission; bool freeRide; MissionKind kind; Vec3 through, routeEnd; };
  for (const Case& c : {Case{0, false, MissionKind::Collect, {60, 0, 0}, {100, 0, 60}},
                        Case{1, false, MissionKind::DriveToDestination, {100, 0, 60}, {100, 0, 60}},
                        Case{0, true, MissionKind::FreeRide, {}, {}}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    missions.ActiveMissionId = c.mission;
    missions.IsActiveInMission = !c.freeRide;
    missions.IsActiveFreeplay = c.freeRide;
    Step();
    EXPECT_EQ(pilot_->Kind(), c.kind);
    ASSERT_GE(pilot_->Driver().RoutePoints().size(), 2u);
    if (c.freeRide) continue;
    const auto& route = pilot_->Driver().RoutePoints();
    EXPECT_LT(Vec3::Distance(route.back(), c.routeEnd), 0.01f);
    EXPECT_TRUE(std::any_of(route.begin(), route.end(), [&](const Vec3& p) { return Vec3::Distance(p, c.through) < 0.01f; }));
  }
  // The same mission frame after frame keeps its route.
  const int planned = pilot_->RoutesPlanned();
  Step(3);
  EXPECT_EQ(pilot_->RoutesPlanned(), planned);
  MissionManager::Instance = nullptr;
}

TEST_F(AutopilotComponent, PressesTheSirenAndTheCameraKeysAsAPlayerDoes) {
  // A bike with a siren. No game manager answers the keys here: the test
  // plays its part and switches the siren as a press would.
  VehicleManager* vehicles = world().CreateObject("Vehicles")->AddComponent<VehicleManager>();
  VehicleData bike;
  bike.BikeScript = world().CreateObject("BikeControl")->AddComponent<BikeControl>();
  bike.BikeScript->BikeSounds.StingerSiren = world().CreateObject("Siren")->AddComponent<engine::AudioSource>();
  vehicles->Vehicles.push_back(bike);
  VehicleData& ridden = vehicles->Vehicles.front();
  InputManager::Instance->ButtonMap = ControlBindings::DefaultButtonMap();
  auto keysOf = [](const char* button) { return InputManager::Instance->GetButtonKeyNames(button); };
  ASSERT_FALSE(keysOf("btn_right").empty());
  ASSERT_FALSE(keysOf("btn_top").empty());
  // Presses of a button over `frames` frames (a press is held for one frame).
  auto presses = [&](const char* button, int frames, const std::function<void()>& eachFrame) {
    int count = 0;
    for (int f = 0; f < frames; ++f) {
      eachFrame();
      Step();
      for (engine::KeyCode key : keysOf(button))
        if (input().GetKeyDown(key)) ++count;
    }
    return count;
  };
  auto chase = [&] { pilot_->TrackSuspect(MissionKind::FollowDestroy, {100, 0, 60}, Vec3::Zero()); };
  // A chase: the siren is pressed until it sounds, then left alone.
  EXPECT_GE(presses("btn_right", 6, chase), 1);
  ridden.ActiveSirenType = VehicleManager::SirenTypes::Stinger;
  Step(2);
  EXPECT_EQ(presses("btn_right", 120, chase), 0);
  // Its tone is changed now and then.
  EXPECT_EQ(presses("btn_right", 60 * 30, chase), 1);
  // Collecting, it is switched off; the camera stays as it is.
  auto collect = [&] { pilot_->CollectPickups({{100, 0, 60}}); };
  EXPECT_GE(presses("btn_right", 6, collect), 1);
  ridden.ActiveSirenType = VehicleManager::SirenTypes::None;
  Step(2);
  EXPECT_EQ(presses("btn_top", 60 * 50, collect), 0);
  // In free ride the camera angle changes once in a while.
  pilot_->RideFree();
  EXPECT_GE(presses("btn_top", 60 * 50, [] {}), 1);
  // The player's own press of a key is no press of the autopilot's: its
  // presses never disengage it.
  EXPECT_TRUE(pilot_->Engaged);
}

TEST_F(AutopilotComponent, ItsCastsSeeABlockAheadButNotTheRoad) {
  engine::PhysicsSystem::Install(world());
  engine::GameObject* road = world().CreateObject("Road");
  road->SetLayer(world::GameLayers::kRoad);
  road->transform().SetPosition({50, -0.5f, 0});
  road->AddComponent<engine::BoxCollider>(Vec3{200, 1, 200});
  pilot_->RideTo({100, 0, 60});
  Step(3);
  const float open = pilot_->Driver().TargetSpeed();
  EXPECT_GT(open, 10.0f);
  // A parked van across the lane, its back 8 m ahead of the bike: a car's
  // gap is kept to it (it may back up).
  engine::GameObject* van = world().CreateObject("Van");
  van->SetLayer(world::GameLayers::kAI);
  van->transform().SetPosition({29, 1, 0});
  van->AddComponent<engine::BoxCollider>(Vec3{2, 2, 5});
  Step(3);
  const float behindVan = pilot_->Driver().TargetSpeed();
  EXPECT_LT(behindVan, 4.0f);
  // The same block as a wall stays put: the bike may come nearer, as it must
  // to turn in a narrow street.
  van->SetLayer(world::GameLayers::kDefault);
  Step(3);
  EXPECT_GT(pilot_->Driver().TargetSpeed(), behindVan + 1.0f);
}

namespace {

class AutoplayRunTest : public testing_support::SceneFixture {
 protected:
  AutoplayRunTest() {
    ScreenManager::Instance = &screens_;
    MessagePopupManager::Instance = &popup_;
    screens_.ScreenObj.assign(static_cast<size_t>(ScreenType::Unknown), nullptr);
  }
  ~AutoplayRunTest() override {
    ScreenManager::Instance = nullptr;
    MessagePopupManager::Instance = nullptr;
  }
  ScreenManager screens_;
  MessagePopupManager popup_;
};

}  // namespace

TEST_F(AutoplayRunTest, AMissionRunEndsAtItsResultsAndAFreeRideDoesNot) {
  struct Case { ScreenType results; bool endAtResults; bool quits; };
  for (const Case& c : {Case{ScreenType::MissionComplete, true, true}, Case{ScreenType::MissionFailed, true, true},
                        Case{ScreenType::MissionComplete, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.results));
    engine::World fresh;
    AutoplayRun& run = AutoplayRun::Start(fresh, c.endAtResults);
    ASSERT_NE(run.Pilot, nullptr);
    screens_.ScreenObj.assign(static_cast<size_t>(ScreenType::Unknown), nullptr);
    engine::GameObject* shown = fresh.CreateObject("Results");
    shown->SetActive(false);
    screens_.ScreenObj[static_cast<size_t>(c.results)] = shown;
    fresh.Tick(1.0 / 60.0);
    EXPECT_FALSE(fresh.QuitRequested());  // nothing shown yet
    shown->SetActive(true);
    fresh.Tick(1.0 / 60.0);
    EXPECT_EQ(fresh.QuitRequested(), c.quits);
  }
}

TEST_F(AutoplayRunTest, APopupIsAnsweredNoWhereThereIsAChoice) {
  AutoplayRun::Start(world(), false);
  int yes = 0, no = 0;
  engine::GameObject* noButton = world().CreateObject("No");
  popup_.NoContainer = noButton;
  popup_.isActive = true;
  popup_.StoredYesFunction = [&] { ++yes; };
  popup_.StoredNoFunction = [&] { ++no; };
  Step(30);  // half a second: still reading
  EXPECT_EQ(no, 0);
  Step(40);
  EXPECT_EQ(no, 1);
  EXPECT_EQ(yes, 0);
  EXPECT_FALSE(popup_.isActive);
  // A notice with its one button.
  noButton->SetActive(false);
  popup_.isActive = true;
  popup_.StoredYesFunction = [&] { ++yes; };
  Step(70);
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 1);
}
