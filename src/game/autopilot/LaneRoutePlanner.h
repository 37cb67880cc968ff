// LaneRoutePlanner: routes for the autopilot over a city's lane network.
// Each lane is sampled once into a short polyline when the planner is built
// (the curves never move at run time), its successors are the lane's joint
// lanes, and a route is an A* search from the lane nearest the rider
// (preferring lanes that run the way the bike faces) to the lane nearest the
// goal. A lane may be ridden against its way at a high cost, so a goal behind
// the rider on a one-way street is not reached by a tour of the city. The route ends with the goal itself, so a goal off the road (a pickup
// on a pavement, a destination in a car park) is reached by its last leg.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "traffic/TrafficLaneManager.h"

namespace autopilot {

// Where a position meets the lane network.
struct LaneSpot {
  int node = -1;           // planner node, -1 = no lane
  int segment = 0;         // polyline segment of the node
  float along = 0.0f;      // metres from the lane's start
  float distance = 1e30f;  // metres from the position to the lane
  engine::Vec3 point;      // nearest point on the lane
};

struct Route {
  std::vector<engine::Vec3> points;  // from the rider to the goal
  std::vector<int> nodes;            // planner nodes driven, in order
  std::vector<bool> reversed;        // per node: ridden against the lane's way
  float length = 0.0f;
  bool onLanes = false;  // false: a straight line, no lane could be used
  float offLanes = 0.0f;  // metres from the rider or the goal to the lanes used, the larger
};

class LaneRoutePlanner {
 public:
  struct Node {
    int road = 0;
    int lane = 0;
    std::vector<engine::Vec3> points;  // sampled curve, start to end
    std::vector<float> along;          // metres from the start per point
    std::vector<int> next;             // successor nodes
    std::vector<int> prev;             // nodes this one succeeds
    float length = 0.0f;
  };

  // Samples every lane with a curve; joint lanes that name no lane are skipped.
  explicit LaneRoutePlanner(const TrafficLaneManager::MapTrafficData& map, int samplesPerLane = 8);

  const std::vector<Node>& Nodes() const { return nodes_; }
  int NodeOf(int road, int lane) const;

  // The lane nearest to `position`; with a non-zero `heading`, lanes that run
  // against it count as farther away (a bike should not pick the oncoming lane).
  LaneSpot Nearest(const engine::Vec3& position, const engine::Vec3& heading = engine::Vec3::Zero()) const;

  // A route from `from` to `to`. When nothing leads on from the lane ahead
  // it turns round onto the lane the other way; it falls back to the
  // straight line when the network is empty or the goal cannot be reached
  // along lanes either way.
  Route Plan(const engine::Vec3& from, const engine::Vec3& heading, const engine::Vec3& to) const;

  // A route along the lanes from `from` that goes on for about `metres`,
  // taking successors at random (a tour of the city); from a dead end it
  // turns round. `seed` picks the turns.
  Route Wander(const engine::Vec3& from, const engine::Vec3& heading, float metres, unsigned seed) const;

 private:
  Route PlanFrom(const engine::Vec3& from, const engine::Vec3& heading, const engine::Vec3& to, bool turnAround) const;
  LaneSpot StartSpot(const engine::Vec3& from, const engine::Vec3& heading, bool turnAround) const;
  bool DeadEnd(const LaneSpot& spot) const;
  void AppendNodePoints(Route& route, int node, float fromAlong, float toAlong) const;
  std::vector<Node> nodes_;
  std::vector<std::vector<int>> index_;  // [road][lane] -> node, -1 = none
};

// Something standing on the road that does not move out of the way (a cone,
// a road-works barrier): a flat circle.
struct Obstacle {
  engine::Vec3 centre;
  float radius = 0.0f;
};

// The route moved sideways where it passes closer than `clearance` metres
// (plus each obstacle's radius) to an obstacle, to the side of it the route
// already passes on, so the rider skirts a row of cones instead of riding
// into it. Its ends (the rider, the goal) stay where they are; stretches
// near an obstacle get points every couple of metres so the bend is ridden.
std::vector<engine::Vec3> SkirtObstacles(const std::vector<engine::Vec3>& route, const std::vector<Obstacle>& obstacles,
                                         float clearance);

// Flat (XZ) helpers shared by the planner and the driver.
inline engine::Vec3 Flat(const engine::Vec3& v) { return {v.x, 0.0f, v.z}; }
float FlatDistance(const engine::Vec3& a, const engine::Vec3& b);
// Nearest point to p on segment ab (flat), with its fraction along the segment.
engine::Vec3 NearestOnSegment(const engine::Vec3& p, const engine::Vec3& a, const engine::Vec3& b, float& fraction);

}  // namespace autopilot
