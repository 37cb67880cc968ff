/*
 * Carries leftover distance across lane ends, so one ride may cross several lanes, then writes a
 * single final position folded into the map; road, lane and progress persist between rides.
 */
#include "traffic/TrafficLaneRider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "traffic/LaneBezierHandler.h"
#include "traffic/TrafficLaneManager.h"

TrafficLaneRider::TrafficLaneRider(TrafficLaneManager& traffic, engine::Transform& rider, int road, int lane,
                                   uint64_t seed)
    : traffic_(traffic), rider_(rider), road_(road), lane_(lane), random_(seed) {}

void TrafficLaneRider::Ride(float seconds, float metresPerSecond) {
  TrafficLaneManager::MapTrafficData* map = traffic_.ActiveMapTrafficData;
  if (!map) return;
  float metres = seconds * metresPerSecond;
  // Distance left after 64 lane changes is dropped.
  for (int hops = 0; hops < 64; ++hops) {
    TrafficLaneManager::Lane& lane = map->RoadData[road_].Lanes[lane_];
    const float length = std::max(lane.Bezier->GetLength(10), 0.05f);
    const float left = (1.0f - progress_) * length;
    // A lane without successors ends the ride: progress is clamped to 1 and the remaining distance
    // is lost.
    if (metres < left || lane.JointLanes.empty()) {
      progress_ = std::min(1.0f, progress_ + metres / length);
      break;
    }
    metres -= left;
    const auto& next = lane.JointLanes[random_.Range(0, static_cast<int>(lane.JointLanes.size()))];
    road_ = next.RoadID;
    lane_ = next.LaneID;
    progress_ = 0.0f;
  }
  engine::Vec3 at = map->RoadData[road_].Lanes[lane_].Bezier->GetPosition(progress_, true);
  if (map->MapSize > 0.0f) {
    const float half = map->MapSize * 0.5f;
    // Folds into [-half, half): on a map of 1000, 620 gives floor(1120 / 1000) = 1 and becomes
    // -380.
    for (float* c : {&at.x, &at.z})
      if (*c >= half || *c < -half) *c -= map->MapSize * std::floor((*c + half) / map->MapSize);
  }
  rider_.SetPosition(at + engine::Vec3(0.0f, 0.8f, 0.0f));
}
