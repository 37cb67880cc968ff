/*
 * Answers questions about a city's lanes from the generated data alone, with no scene objects:
 * points along a lane, the lane nearest a position, a random spot and a route between two places.
 * The constructor numbers all lanes in one sequence and measures them, and the searches rely on
 * those numbers and lengths. Single points are folded back into the map square, while a route is
 * left unfolded so that it runs on without jumps.
 */
#include "content/maps/RoadNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "engine/core/Random.h"
#include "traffic/Bezier.h"

namespace content {

using engine::Quat;
using engine::Vec3;

// Lanes and lengths grow together, so one number serves both. Each road stores the number of its
// first lane, even a road with no lanes, which keeps the offsets in step with the road indices.
RoadNetwork::RoadNetwork(const CityData& city) : city_(city) {
  for (size_t r = 0; r < city.roads.size(); ++r) {
    offsets_.push_back(static_cast<int>(lanes_.size()));
    for (size_t l = 0; l < city.roads[r].lanes.size(); ++l) {
      lanes_.push_back({static_cast<int>(r), static_cast<int>(l)});
      float length = 0;
      Vec3 prev = Evaluate(city.roads[r].lanes[l], 0);
      for (int i = 1; i <= 32; ++i) {
        const Vec3 next = Evaluate(city.roads[r].lanes[l], i / 32.0f);
        length += Vec3::Distance(prev, next);
        prev = next;
      }
      lengths_.push_back(length);
    }
  }
}

// A lane without controls is a straight line; any other count uses both middle points.
Vec3 RoadNetwork::Evaluate(const LaneSpec& lane, float t) const {
  const auto& p = lane.points;
  return lane.controls ? Bezier::GetPoint(p[0], p[1], p[2], p[3], t) : Vec3::Lerp(p[0], p[3], t);
}

// Shortest way round the map in x and z. The map size is a divisor here, so it must not be 0.
Vec3 RoadNetwork::WrappedDelta(const Vec3& a, const Vec3& b) const {
  Vec3 d = a - b;
  d.x -= city_.mapSize * std::round(d.x / city_.mapSize);
  d.z -= city_.mapSize * std::round(d.z / city_.mapSize);
  return d;
}

RoadPoint RoadNetwork::PointOnLane(const LaneAddress& address, float t) const {
  const LaneSpec& lane = city_.roads[address.road].lanes[address.lane];
  t = engine::Clamp01(t);
  RoadPoint out;
  out.lane = address;
  out.t = t;
  Vec3 p = Evaluate(lane, t);
  const float half = city_.mapSize / 2;
  // Folds into the range from -half up to but not including half: with size 1000, x = 510 gives
  // floor(1.01) = 1 and becomes -490.
  p.x -= city_.mapSize * std::floor((p.x + half) / city_.mapSize);
  p.z -= city_.mapSize * std::floor((p.z + half) / city_.mapSize);
  out.position = p;
  const auto& q = lane.points;
  const Vec3 along = lane.controls ? Bezier::GetFirstDerivative(q[0], q[1], q[2], q[3], t) : q[3] - q[0];
  out.heading = Quat::LookRotation(along.Normalized());
  return out;
}

std::vector<RoadPoint> RoadNetwork::PointsAlongLane(const LaneAddress& lane, float spacing) const {
  std::vector<RoadPoint> out;
  const float length = lengths_[Index(lane)];
  // Rounded up so the gaps average no more than the spacing: 25 m at 10 m gives 3 steps and 4
  // points, both ends included. Steps are even in t, not in metres, and the floor of 0.1 keeps a
  // spacing of 0 from dividing by zero.
  const int steps = std::max(1, static_cast<int>(std::ceil(length / std::max(spacing, 0.1f))));
  for (int i = 0; i <= steps; ++i) out.push_back(PointOnLane(lane, static_cast<float>(i) / steps));
  return out;
}

RoadPoint RoadNetwork::Nearest(const Vec3& position) const {
  RoadPoint best;
  best.distance = std::numeric_limits<float>::max();
  for (const LaneAddress& a : lanes_) {
    const LaneSpec& lane = city_.roads[a.road].lanes[a.lane];
    // Coarse samples, then a finer look around the best one.
    int bestI = 0;
    float bestD = std::numeric_limits<float>::max();
    const int n = 16;
    for (int i = 0; i <= n; ++i) {
      const float d = WrappedDelta(Evaluate(lane, static_cast<float>(i) / n), position).LengthSquared();
      if (d < bestD) bestD = d, bestI = i;
    }
    // The slack of one sample gap allows for a closer spot between samples. With a best of 10 m
    // and a 160 m lane, a coarse distance of 18 m is still refined and 25 m is skipped.
    if (std::sqrt(bestD) > best.distance + lengths_[Index(a)] / n) continue;
    float lo = std::max(0.0f, (bestI - 1.0f) / n), hi = std::min(1.0f, (bestI + 1.0f) / n);
    // Ternary search between the neighbouring samples: each round keeps two thirds of the range,
    // leaving about 5 millionths of it after 30.
    for (int k = 0; k < 30; ++k) {
      const float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      const float d1 = WrappedDelta(Evaluate(lane, m1), position).LengthSquared();
      const float d2 = WrappedDelta(Evaluate(lane, m2), position).LengthSquared();
      if (d1 < d2) hi = m2;
      else lo = m1;
    }
    const float t = (lo + hi) / 2;
    const float d = WrappedDelta(Evaluate(lane, t), position).Length();
    if (d < best.distance) {
      best = PointOnLane(a, t);
      // Set after the assignment, which replaces the whole point including its distance.
      best.distance = d;
    }
  }
  return best;
}

RoadPoint RoadNetwork::RandomPoint(engine::Random& random) const {
  std::vector<LaneAddress> ordinary;
  for (const LaneAddress& a : lanes_)
    if (city_.roads[a.road].intersectionId < 0) ordinary.push_back(a);
  // With no ordinary lane the caller gets a default point.
  if (ordinary.empty()) return {};
  return PointOnLane(ordinary[random.Range(0, static_cast<int>(ordinary.size()))], random.Value());
}

// Dijkstra's search over whole lanes, where entering a lane costs its full length. The result is
// empty when there are no lanes or no way through.
std::vector<Vec3> RoadNetwork::Route(const Vec3& from, const Vec3& to) const {
  const RoadPoint start = Nearest(from), goal = Nearest(to);
  if (lanes_.empty()) return {};
  const int s = Index(start.lane), g = Index(goal.lane);
  std::vector<int> previous(lanes_.size(), -1);
  std::vector<float> cost(lanes_.size(), std::numeric_limits<float>::max());
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  // On the goal's own lane further on: no search needed.
  const bool sameLane = s == g && goal.t >= start.t;
  if (!sameLane) {
    cost[s] = 0;
    open.push({0.0f, s});
    while (!open.empty()) {
      const auto [c, at] = open.top();
      open.pop();
      // A cheaper way to this lane was found after the entry was queued, so the entry is out of
      // date.
      if (c > cost[at]) continue;
      // When the goal lies behind the start on the same lane, the first visit has no predecessor
      // yet, so the search goes on until a loop leads back.
      if (at == g && previous[g] >= 0) break;
      const LaneAddress a = lanes_[at];
      for (const LaneAddress& next : city_.roads[a.road].lanes[a.lane].successors) {
        const int n = Index(next);
        const float step = c + lengths_[n];
        // The start costs 0 and could never be improved on, so the second test lets it be entered
        // once more to close such a loop.
        if (step < cost[n] || (n == s && previous[s] < 0)) {
          cost[n] = step;
          previous[n] = at;
          open.push({step, n});
        }
      }
    }
    if (previous[g] < 0) return {};
  }
  // Built from goal to start and then reversed. On a loop the same lane stands at both ends.
  std::vector<int> chain{g};
  if (!sameLane)
    for (int at = previous[g]; at != s; at = previous[at]) chain.push_back(at);
  if (!sameLane) chain.push_back(s);
  std::reverse(chain.begin(), chain.end());
  std::vector<Vec3> out;
  for (size_t k = 0; k < chain.size(); ++k) {
    const LaneSpec& lane = city_.roads[lanes_[chain[k]].road].lanes[lanes_[chain[k]].lane];
    const float t0 = k == 0 ? start.t : 0.0f, t1 = k + 1 == chain.size() ? goal.t : 1.0f;
    // Steps of roughly 10 m, rounded down in number: 25 m gives 2 steps of 12.5 m.
    const int steps = std::max(1, static_cast<int>(lengths_[chain[k]] * (t1 - t0) / 10.0f));
    // Later lanes skip their first point, which is where the lane before ended.
    for (int i = (k == 0 ? 0 : 1); i <= steps; ++i) {
      Vec3 p = Evaluate(lane, t0 + (t1 - t0) * i / steps);
      // Continuous: each point follows on from the one before, whatever side of an edge.
      if (!out.empty()) p = out.back() + WrappedDelta(p, out.back());
      else p = from + WrappedDelta(p, from);
      out.push_back(p);
    }
  }
  return out;
}

}  // namespace content
