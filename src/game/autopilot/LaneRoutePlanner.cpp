#include "game/autopilot/LaneRoutePlanner.h"

#include <cmath>
#include <queue>

#include "traffic/LaneBezierHandler.h"

using engine::Vec3;

namespace autopilot {

namespace {
// Metres added to a lane that runs fully against the bike's heading.
constexpr float kWrongWayPenalty = 25.0f;
// Goals this close are ridden to directly: a lane detour round a block would be longer.
constexpr float kDirectRideDistance = 35.0f;
}  // namespace

float FlatDistance(const Vec3& a, const Vec3& b) { return Flat(a - b).Length(); }

Vec3 NearestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b, float& fraction) {
  const Vec3 ab = Flat(b - a);
  const float len2 = ab.LengthSquared();
  fraction = len2 > 1e-8f ? engine::Clamp01(Vec3::Dot(Flat(p - a), ab) / len2) : 0.0f;
  return Vec3::LerpUnclamped(a, b, fraction);
}

LaneRoutePlanner::LaneRoutePlanner(const TrafficLaneManager::MapTrafficData& map, int samplesPerLane) {
  const int samples = samplesPerLane < 1 ? 1 : samplesPerLane;
  index_.resize(map.RoadData.size());
  for (size_t r = 0; r < map.RoadData.size(); ++r) {
    const auto& road = map.RoadData[r];
    index_[r].assign(road.Lanes.size(), -1);
    for (size_t l = 0; l < road.Lanes.size(); ++l) {
      const LaneBezierHandler* curve = road.Lanes[l].Bezier;
      if (!curve) continue;
      Node node;
      node.road = static_cast<int>(r);
      node.lane = static_cast<int>(l);
      for (int i = 0; i <= samples; ++i) {
        const Vec3 p = curve->GetPosition(static_cast<float>(i) / samples, true);
        node.length += node.points.empty() ? 0.0f : Vec3::Distance(node.points.back(), p);
        node.points.push_back(p);
        node.along.push_back(node.length);
      }
      index_[r][l] = static_cast<int>(nodes_.size());
      nodes_.push_back(std::move(node));
    }
  }
  for (Node& node : nodes_)
    for (const auto& joint : map.RoadData[node.road].Lanes[node.lane].JointLanes) {
      const int next = NodeOf(joint.RoadID, joint.LaneID);
      if (next >= 0) node.next.push_back(next);
    }
}

int LaneRoutePlanner::NodeOf(int road, int lane) const {
  if (road < 0 || road >= static_cast<int>(index_.size())) return -1;
  if (lane < 0 || lane >= static_cast<int>(index_[road].size())) return -1;
  return index_[road][lane];
}

LaneSpot LaneRoutePlanner::Nearest(const Vec3& position, const Vec3& heading) const {
  LaneSpot best;
  float bestScore = 1e30f;
  const Vec3 h = Flat(heading);
  const float hLen = h.Length();
  for (size_t n = 0; n < nodes_.size(); ++n) {
    const Node& node = nodes_[n];
    for (size_t s = 0; s + 1 < node.points.size(); ++s) {
      float f = 0.0f;
      const Vec3 p = NearestOnSegment(position, node.points[s], node.points[s + 1], f);
      const float d = FlatDistance(position, p);
      float score = d;
      if (hLen > 1e-4f) {
        const Vec3 dir = Flat(node.points[s + 1] - node.points[s]);
        const float dLen = dir.Length();
        if (dLen > 1e-4f) score += kWrongWayPenalty * 0.5f * (1.0f - Vec3::Dot(dir, h) / (dLen * hLen));
      }
      if (score < bestScore) {
        bestScore = score;
        best.node = static_cast<int>(n);
        best.segment = static_cast<int>(s);
        best.along = node.along[s] + f * (node.along[s + 1] - node.along[s]);
        best.distance = d;
        best.point = p;
      }
    }
  }
  return best;
}

void LaneRoutePlanner::AppendNodePoints(Route& route, int node, float fromAlong, float toAlong) const {
  const Node& n = nodes_[node];
  for (size_t i = 0; i < n.points.size(); ++i)
    if (n.along[i] > fromAlong + 0.01f && n.along[i] < toAlong - 0.01f) route.points.push_back(n.points[i]);
}

namespace {
void Finish(Route& route) {
  route.length = 0.0f;
  for (size_t i = 1; i < route.points.size(); ++i) route.length += Vec3::Distance(route.points[i - 1], route.points[i]);
}
}  // namespace

LaneSpot LaneRoutePlanner::StartSpot(const Vec3& from, const Vec3& heading, bool turnAround) const {
  return Nearest(from, turnAround ? -heading : heading);
}

bool LaneRoutePlanner::DeadEnd(const LaneSpot& spot) const {
  return spot.node >= 0 && nodes_[spot.node].next.empty();
}

Route LaneRoutePlanner::Plan(const Vec3& from, const Vec3& heading, const Vec3& to) const {
  Route route = PlanFrom(from, heading, to, false);
  // Nothing leads on from the lane ahead (a dead end, the map's edge): turn
  // round onto the lane the other way.
  if (!route.onLanes && FlatDistance(from, to) >= kDirectRideDistance) {
    Route back = PlanFrom(from, heading, to, true);
    if (back.onLanes) return back;
  }
  return route;
}

Route LaneRoutePlanner::PlanFrom(const Vec3& from, const Vec3& heading, const Vec3& to, bool turnAround) const {
  Route route;
  route.points.push_back(from);
  const LaneSpot start = StartSpot(from, heading, turnAround);
  const LaneSpot goal = Nearest(to);
  if (start.node < 0 || goal.node < 0 || FlatDistance(from, to) < kDirectRideDistance) {
    route.points.push_back(to);
    Finish(route);
    return route;
  }
  route.points.push_back(start.point);
  if (start.node == goal.node && goal.along >= start.along) {
    AppendNodePoints(route, start.node, start.along, goal.along);
  } else {
    // A* over lane starts: cost = metres ridden on arrival at a lane's start.
    const size_t count = nodes_.size();
    std::vector<float> cost(count, 1e30f);
    std::vector<int> parent(count, -1);
    using Item = std::pair<float, int>;  // (cost + estimate, node)
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    const float leave = nodes_[start.node].length - start.along;
    for (int next : nodes_[start.node].next)
      if (leave < cost[next]) {
        cost[next] = leave;
        parent[next] = start.node;
        open.emplace(leave + FlatDistance(nodes_[next].points.front(), goal.point), next);
      }
    bool found = false;
    while (!open.empty()) {
      const auto [estimate, node] = open.top();
      open.pop();
      if (estimate > cost[node] + FlatDistance(nodes_[node].points.front(), goal.point) + 1e-3f) continue;
      if (node == goal.node) {
        found = true;
        break;
      }
      const float arrive = cost[node] + nodes_[node].length;
      for (int next : nodes_[node].next)
        if (arrive < cost[next]) {
          cost[next] = arrive;
          parent[next] = node;
          open.emplace(arrive + FlatDistance(nodes_[next].points.front(), goal.point), next);
        }
    }
    if (!found) {
      route.points.resize(1);
      route.points.push_back(to);
      Finish(route);
      return route;
    }
    std::vector<int> chain;
    // The start lane may also be the goal lane (goal behind the rider): stop at
    // the first return to it instead of looping for ever.
    for (int n = goal.node;; n = parent[n]) {
      chain.push_back(n);
      if (parent[n] == start.node) break;
    }
    AppendNodePoints(route, start.node, start.along, 1e30f);
    route.points.push_back(nodes_[start.node].points.back());
    route.nodes.push_back(start.node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const bool last = *it == goal.node && it + 1 == chain.rend();
      const Node& n = nodes_[*it];
      if (FlatDistance(route.points.back(), n.points.front()) > 0.01f) route.points.push_back(n.points.front());
      AppendNodePoints(route, *it, 0.0f, last ? goal.along : 1e30f);
      if (!last) route.points.push_back(n.points.back());
      route.nodes.push_back(*it);
    }
  }
  if (route.nodes.empty()) route.nodes.push_back(start.node);
  route.points.push_back(goal.point);
  route.points.push_back(to);
  route.onLanes = true;
  Finish(route);
  return route;
}

Route LaneRoutePlanner::Wander(const Vec3& from, const Vec3& heading, float metres, unsigned seed) const {
  Route route;
  route.points.push_back(from);
  LaneSpot start = Nearest(from, heading);
  // At a dead end (the map's edge) the tour turns round.
  if (DeadEnd(start) && nodes_[start.node].length - start.along < 40.0f) {
    const LaneSpot back = StartSpot(from, heading, true);
    if (back.node >= 0 && !DeadEnd(back)) start = back;
  }
  if (start.node < 0) {
    route.points.push_back(from + Flat(heading) * metres);
    Finish(route);
    return route;
  }
  route.points.push_back(start.point);
  AppendNodePoints(route, start.node, start.along, 1e30f);
  route.points.push_back(nodes_[start.node].points.back());
  route.nodes.push_back(start.node);
  float ridden = nodes_[start.node].length - start.along;
  unsigned state = seed * 2654435761u + 1u;
  int node = start.node;
  while (ridden < metres && !nodes_[node].next.empty()) {
    state = state * 1664525u + 1013904223u;
    node = nodes_[node].next[(state >> 16) % nodes_[node].next.size()];
    const Node& n = nodes_[node];
    for (size_t i = 1; i < n.points.size(); ++i) route.points.push_back(n.points[i]);
    route.nodes.push_back(node);
    ridden += n.length;
  }
  route.onLanes = true;
  Finish(route);
  return route;
}

}  // namespace autopilot
