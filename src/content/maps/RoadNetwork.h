// RoadNetwork: the lookups mission authoring makes on a city's lanes — a
// point and heading along a lane, evenly spaced points along a lane, the
// nearest road point to any position (across the map's edges), a random road
// point, and the road route between two positions: the shortest chain of
// lanes, as points. Routes are continuous: one that crosses an edge of the
// map runs on past it rather than jumping to the other side.
#pragma once

#include <vector>

#include "content/maps/CityData.h"
#include "engine/core/Math.h"

namespace engine {
class Random;
}

namespace content {

struct RoadPoint {
  LaneAddress lane;
  float t = 0.0f;         // curve parameter on the lane
  engine::Vec3 position;  // in the map square
  engine::Quat heading;   // along the lane
  float distance = 0.0f;  // from the position asked about (nearest-point queries)
};

class RoadNetwork {
 public:
  explicit RoadNetwork(const CityData& city);

  RoadPoint PointOnLane(const LaneAddress& lane, float t) const;
  // Points every `spacing` metres from the lane's start (its end included).
  std::vector<RoadPoint> PointsAlongLane(const LaneAddress& lane, float spacing) const;
  // The nearest point on any lane, measuring the short way round the map.
  RoadPoint Nearest(const engine::Vec3& position) const;
  // A point on an ordinary road (not inside a junction), uniformly by lane.
  RoadPoint RandomPoint(engine::Random& random) const;
  // Lane points from near `from` to near `to` along the lanes (in the order
  // of travel, about every 10 m); empty when no route exists.
  std::vector<engine::Vec3> Route(const engine::Vec3& from, const engine::Vec3& to) const;

 private:
  engine::Vec3 Evaluate(const LaneSpec& lane, float t) const;
  engine::Vec3 WrappedDelta(const engine::Vec3& a, const engine::Vec3& b) const;
  int Index(const LaneAddress& a) const { return offsets_[a.road] + a.lane; }

  const CityData& city_;
  std::vector<int> offsets_;        // first dense index of each road's lanes
  std::vector<LaneAddress> lanes_;  // dense index -> address
  std::vector<float> lengths_;
};

}  // namespace content
