// TrafficLaneRider: moves a transform along the lanes of the traffic
// manager's active map at a steady speed, taking a random successor at each
// lane end — a stand-in rider for headless rides through traffic (soak runs,
// benchmarks) that needs no bike physics. Positions are kept inside the
// wrapped map, as the game keeps its rider.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace engine {
class Transform;
}
class TrafficLaneManager;

class TrafficLaneRider {
 public:
  TrafficLaneRider(TrafficLaneManager& traffic, engine::Transform& rider, int road, int lane, uint64_t seed = 7);

  // Rides `seconds` at `metresPerSecond` (0 = stands still) and places the transform there.
  void Ride(float seconds, float metresPerSecond);
  int Road() const { return road_; }
  int Lane() const { return lane_; }

 private:
  TrafficLaneManager& traffic_;
  engine::Transform& rider_;
  int road_, lane_;
  float progress_ = 0.0f;
  engine::Random random_;
};
