#include "game/autopilot/AutopilotGoals.h"

#include <algorithm>

#include "game/autopilot/LaneRoutePlanner.h"

using engine::Vec3;

namespace autopilot {

std::vector<int> OrderPickups(const Vec3& start, const std::vector<Vec3>& pickups) {
  const int n = static_cast<int>(pickups.size());
  std::vector<int> order;
  std::vector<bool> taken(n, false);
  Vec3 at = start;
  for (int k = 0; k < n; ++k) {
    int best = -1;
    for (int i = 0; i < n; ++i)
      if (!taken[i] && (best < 0 || FlatDistance(at, pickups[i]) < FlatDistance(at, pickups[best]))) best = i;
    taken[best] = true;
    order.push_back(best);
    at = pickups[best];
  }
  // 2-opt on the open path start -> order[0] -> ... -> order[n-1].
  auto point = [&](int i) { return i < 0 ? start : pickups[order[i]]; };
  for (bool improved = true; improved;) {
    improved = false;
    for (int i = 0; i + 1 < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        // Reverse order[i..j]: edges (i-1,i) and (j,j+1) become (i-1,j) and (i,j+1).
        const float before = FlatDistance(point(i - 1), point(i)) +
                             (j + 1 < n ? FlatDistance(point(j), point(j + 1)) : 0.0f);
        const float after = FlatDistance(point(i - 1), point(j)) +
                            (j + 1 < n ? FlatDistance(point(i), point(j + 1)) : 0.0f);
        if (after < before - 1e-3f) {
          std::reverse(order.begin() + i, order.begin() + j + 1);
          improved = true;
        }
      }
  }
  return order;
}

float FollowGap(MissionKind kind) {
  switch (kind) {
    case MissionKind::FollowFar: return 100.0f;  // the middle of the spook meter's green zone
    case MissionKind::FollowNear: return 18.0f;  // "Near" reads up to 30 m
    case MissionKind::Escort: return 25.0f;      // "Near" reads up to 45 m
    default: return 0.0f;
  }
}

float FollowSpeed(MissionKind kind, float distance, float suspectSpeed) {
  const float gap = FollowGap(kind);
  if (gap <= 0.0f) return 1e30f;
  // Close a gap error of 10 m at about 4 m/s on top of the suspect's speed;
  // never reverse away from it (being seen is the lesser fault than a spin).
  return std::max(0.0f, suspectSpeed + 0.4f * (distance - gap));
}

}  // namespace autopilot
