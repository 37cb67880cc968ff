#include "game/autopilot/AutopilotGoals.h"

#include <algorithm>
#include <cmath>

#include "game/autopilot/LaneRoutePlanner.h"

using engine::Vec3;

namespace autopilot {

std::vector<int> OrderPickups(const Vec3& start, const std::vector<Vec3>& pickups, const RideDistance& distance) {
  const int n = static_cast<int>(pickups.size());
  if (n == 0) return {};
  // d[i][j]: pickup i to pickup j; index n is the start.
  std::vector<std::vector<float>> d(n + 1, std::vector<float>(n, 0.0f));
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < n; ++j) {
      const Vec3& from = i == n ? start : pickups[i];
      if (i != j) d[i][j] = distance ? distance(from, pickups[j]) : FlatDistance(from, pickups[j]);
    }
  std::vector<int> order;
  if (n <= kExactPickups) {
    // Every subset of pickups visited, ending at each one: the cheapest ride
    // (Held-Karp), then walked back from the best end.
    const size_t subsets = size_t{1} << n;
    std::vector<float> cost(subsets * n, 1e30f);
    std::vector<int> before(subsets * n, -1);
    for (int j = 0; j < n; ++j) cost[(size_t{1} << j) * n + j] = d[n][j];
    for (size_t mask = 1; mask < subsets; ++mask)
      for (int j = 0; j < n; ++j) {
        if (!(mask >> j & 1)) continue;
        const float here = cost[mask * n + j];
        if (here >= 1e30f) continue;
        for (int k = 0; k < n; ++k) {
          if (mask >> k & 1) continue;
          const size_t next = (mask | size_t{1} << k) * n + k;
          if (here + d[j][k] < cost[next]) {
            cost[next] = here + d[j][k];
            before[next] = j;
          }
        }
      }
    const size_t full = subsets - 1;
    int end = 0;
    for (int j = 1; j < n; ++j)
      if (cost[full * n + j] < cost[full * n + end]) end = j;
    for (size_t mask = full; end >= 0;) {
      order.push_back(end);
      const int prev = before[mask * n + end];
      mask &= ~(size_t{1} << end);
      end = prev;
    }
    std::reverse(order.begin(), order.end());
    return order;
  }
  std::vector<bool> taken(n, false);
  int at = n;
  for (int k = 0; k < n; ++k) {
    int best = -1;
    for (int i = 0; i < n; ++i)
      if (!taken[i] && (best < 0 || d[at][i] < d[at][best])) best = i;
    taken[best] = true;
    order.push_back(best);
    at = best;
  }
  // 2-opt on the open path start -> order[0] -> ... -> order[n-1] (a
  // reversed stretch is ridden the other way: the measure is taken as
  // the same both ways here).
  auto from = [&](int i) { return i < 0 ? n : order[i]; };
  for (bool improved = true; improved;) {
    improved = false;
    for (int i = 0; i + 1 < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        // Reverse order[i..j]: edges (i-1,i) and (j,j+1) become (i-1,j) and (i,j+1).
        const float was = d[from(i - 1)][order[i]] + (j + 1 < n ? d[order[j]][order[j + 1]] : 0.0f);
        const float now = d[from(i - 1)][order[j]] + (j + 1 < n ? d[order[i]][order[j + 1]] : 0.0f);
        if (now < was - 1e-3f) {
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
