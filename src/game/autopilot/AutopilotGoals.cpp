#include "game/autopilot/AutopilotGoals.h"

#include <algorithm>
#include <cmath>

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

GapBand FollowBand(MissionKind kind) {
  // Each mission's meter: a tail is spooked at 27 m and lost at 180 m and
  // keeps the best rating between 73 and 134 m; a close follow fails at
  // 100 m (an escort at 150 m) and keeps it up to 70 m (105 m). A tail holds
  // the near side of its band: the suspect gains on every corner, and being
  // lost ends the mission where being close only costs a star. The closest
  // distances leave room for the suspect braking hard in front of the bike.
  switch (kind) {
    case MissionKind::FollowFar: return {62.0f, 88.0f, 130.0f};
    case MissionKind::FollowNear: return {9.0f, 22.0f, 65.0f};
    case MissionKind::Escort: return {9.0f, 26.0f, 95.0f};
    default: return {};
  }
}

namespace {
// The braking the stopping guard counts on, m/s^2: less than the bike can
// do, so the margin covers a late reaction.
constexpr float kGuardBraking = 4.0f;
// Seconds behind the suspect the gap keeps at speed.
constexpr float kHeadway = 1.2f;
}  // namespace

float FollowSpeed(const GapBand& band, float along, float straight, float suspectSpeed) {
  if (band.target <= 0.0f) return 1e30f;
  // Faster, the gap opens to a time's worth of the suspect's speed, room to
  // brake or swerve if it stops dead (never as far as the rating's limit).
  const float gap = std::max(band.target, std::min(suspectSpeed * kHeadway, 0.75f * band.farthest));
  const float wanted = suspectSpeed + kFollowGapGain * (std::max(along, straight) - gap);
  // Were the suspect to stop dead now, it would still cover its own braking
  // distance (at the same deceleration); the bike must stop before `closest`.
  const float pulling = std::max(0.0f, suspectSpeed);
  const float room = straight - band.closest;
  const float guard = std::sqrt(std::max(0.0f, pulling * pulling + 2.0f * kGuardBraking * room));
  return std::max(0.0f, std::min(wanted, guard));
}

}  // namespace autopilot
