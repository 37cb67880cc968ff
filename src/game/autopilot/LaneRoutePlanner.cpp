#include "game/autopilot/LaneRoutePlanner.h"

#include <algorithm>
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
// A lane ridden against its way costs this many times its length: the bike
// takes it only when going round is that much longer (a one-way street to a
// pickup behind the rider), and meets oncoming traffic its casts must handle.
constexpr float kContraflowCost = 4.0f;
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
  for (size_t n = 0; n < nodes_.size(); ++n)
    for (int next : nodes_[n].next) nodes_[next].prev.push_back(static_cast<int>(n));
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
  // Search states: lane n ridden its own way (2n) or against it (2n + 1); a
  // lane against its way costs kContraflowCost times its length, so the bike
  // takes the lanes' way unless going round is that much longer. Cost = metres
  // (weighted) on arrival at the state's entry end.
  const size_t states = nodes_.size() * 2;
  std::vector<float> cost(states, 1e30f);
  // The state each was entered from; kFromStartAhead / kFromStartBack for the
  // first lane after the start lane, ridden out of it its way or against it.
  constexpr int kFromStartAhead = -2, kFromStartBack = -3;
  std::vector<int> parent(states, -1);
  using Item = std::pair<float, int>;   // (cost + estimate, state); state -1 = the goal reached
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  auto entry = [&](int state) {
    const Node& n = nodes_[state / 2];
    return state % 2 ? n.points.back() : n.points.front();
  };
  auto weight = [](int state) { return state % 2 ? kContraflowCost : 1.0f; };
  auto push = [&](int state, float c, int from) {
    if (c >= cost[state]) return;
    cost[state] = c;
    parent[state] = from;
    open.emplace(c + FlatDistance(entry(state), goal.point), state);
  };
  // Out of a state: successors when ridden its way, predecessors against it.
  auto expand = [&](int state, float leave, int parentCode) {
    const int n = state / 2;
    if (state % 2 == 0) {
      for (int next : nodes_[n].next) push(next * 2, leave, parentCode);
    } else {
      for (int prev : nodes_[n].prev) push(prev * 2 + 1, leave, parentCode);
    }
  };
  const Node& first = nodes_[start.node];
  float best = 1e30f;
  int bestState = -1;   // the state the goal is reached in
  bool direct = false;  // the goal reached along the start lane itself
  bool bestReversed = false;
  // The goal on the start lane itself, either way.
  if (start.node == goal.node) {
    const float d = goal.along - start.along;
    best = d >= 0 ? d : -d * kContraflowCost;
    direct = true;
    bestReversed = d < 0;
  }
  expand(start.node * 2, first.length - start.along, kFromStartAhead);
  expand(start.node * 2 + 1, start.along * kContraflowCost, kFromStartBack);
  while (!open.empty()) {
    const auto [estimate, state] = open.top();
    open.pop();
    if (estimate >= best) break;
    if (estimate > cost[state] + FlatDistance(entry(state), goal.point) + 1e-3f) continue;
    const Node& n = nodes_[state / 2];
    if (state / 2 == goal.node) {
      const float partial = state % 2 ? (n.length - goal.along) * kContraflowCost : goal.along;
      if (cost[state] + partial < best) {
        best = cost[state] + partial;
        bestState = state;
        direct = false;
      }
    }
    expand(state, cost[state] + n.length * weight(state), state);
  }
  if (bestState < 0 && !direct) {
    route.points.push_back(to);
    Finish(route);
    return route;
  }
  route.points.push_back(start.point);
  auto add = [&](const Vec3& p) {
    if (FlatDistance(route.points.back(), p) > 0.01f) route.points.push_back(p);
  };
  auto appendRange = [&](int node, float fromAlong, float toAlong, bool reversed) {
    const Node& n = nodes_[node];
    if (!reversed) {
      for (size_t i = 0; i < n.points.size(); ++i)
        if (n.along[i] > fromAlong + 0.01f && n.along[i] < toAlong - 0.01f) add(n.points[i]);
    } else {
      for (size_t i = n.points.size(); i-- > 0;)
        if (n.along[i] < fromAlong - 0.01f && n.along[i] > toAlong + 0.01f) add(n.points[i]);
    }
    route.nodes.push_back(node);
    route.reversed.push_back(reversed);
  };
  if (direct) {
    appendRange(start.node, start.along, goal.along, bestReversed);
  } else {
    std::vector<int> chain;
    int st = bestState;
    for (; st >= 0; st = parent[st]) chain.push_back(st);
    const bool startReversed = st == kFromStartBack;
    appendRange(start.node, start.along, startReversed ? -1.0f : 1e30f, startReversed);
    add(startReversed ? first.points.front() : first.points.back());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const int node = *it / 2;
      const bool reversed = *it % 2 == 1;
      const Node& n = nodes_[node];
      const bool last = it + 1 == chain.rend();
      add(reversed ? n.points.back() : n.points.front());
      if (last)
        appendRange(node, reversed ? n.length : 0.0f, goal.along, reversed);
      else
        appendRange(node, reversed ? 1e30f : -1.0f, reversed ? -1.0f : 1e30f, reversed);
      if (!last) add(reversed ? n.points.front() : n.points.back());
    }
  }
  add(goal.point);
  add(to);
  route.onLanes = true;
  route.offLanes = std::max(start.distance, goal.distance);
  Finish(route);
  return route;
}

std::vector<Vec3> SkirtObstacles(const std::vector<Vec3>& route, const std::vector<Obstacle>& obstacles,
                                 float clearance) {
  if (route.size() < 2 || obstacles.empty()) return route;
  constexpr float kStep = 2.0f;  // metres between the points of a stretch near an obstacle
  auto near = [&](const Vec3& a, const Vec3& b) {
    for (const Obstacle& o : obstacles) {
      float f = 0.0f;
      if (FlatDistance(NearestOnSegment(o.centre, a, b, f), o.centre) < o.radius + clearance + kStep) return true;
    }
    return false;
  };
  // Points every kStep metres where the route passes near something.
  std::vector<Vec3> points{route.front()};
  for (size_t i = 1; i < route.size(); ++i) {
    const Vec3& a = route[i - 1];
    const Vec3& b = route[i];
    if (near(a, b)) {
      const int pieces = static_cast<int>(std::ceil(FlatDistance(a, b) / kStep));
      for (int k = 1; k < pieces; ++k) points.push_back(Vec3::LerpUnclamped(a, b, static_cast<float>(k) / pieces));
    }
    points.push_back(b);
  }
  // Each inner point moves across the route (never along it) until every
  // obstacle beside it is far enough; a few passes settle points pushed
  // from one obstacle towards another. The side is taken from the original
  // line, so a whole row of cones is passed on one side.
  const std::vector<Vec3> line = points;
  for (int pass = 0; pass < 4; ++pass) {
    for (size_t i = 1; i + 1 < points.size(); ++i) {
      Vec3 along = Flat(line[i + 1] - line[i - 1]);
      if (along.Length() < 1e-4f) continue;
      along = along / along.Length();
      const Vec3 across{along.z, 0.0f, -along.x};
      for (const Obstacle& o : obstacles) {
        const float need = o.radius + clearance;
        const Vec3 off = Flat(points[i] - o.centre);
        const float ahead = Vec3::Dot(off, along);
        if (std::fabs(ahead) >= need) continue;
        const float side = Vec3::Dot(off, across);
        const float wanted = std::sqrt(need * need - ahead * ahead);
        if (std::fabs(side) >= wanted) continue;
        // Right on the line (a row of cones the route runs along): away from
        // the others nearby (the row's barriers stand farther out).
        float originalSide = Vec3::Dot(Flat(line[i] - o.centre), across);
        if (std::fabs(originalSide) < 0.5f) {
          Vec3 centroid;
          int count = 0;
          for (const Obstacle& other : obstacles)
            if (FlatDistance(other.centre, o.centre) < 12.0f) {
              centroid += other.centre;
              ++count;
            }
          originalSide = Vec3::Dot(Flat(o.centre - centroid / static_cast<float>(count)), across);
        }
        const float sign = originalSide >= 0.0f ? 1.0f : -1.0f;
        points[i] += across * (sign * wanted - side);
      }
    }
  }
  return points;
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
  route.reversed.push_back(false);
  float ridden = nodes_[start.node].length - start.along;
  unsigned state = seed * 2654435761u + 1u;
  int node = start.node;
  while (ridden < metres && !nodes_[node].next.empty()) {
    state = state * 1664525u + 1013904223u;
    node = nodes_[node].next[(state >> 16) % nodes_[node].next.size()];
    const Node& n = nodes_[node];
    for (size_t i = 1; i < n.points.size(); ++i) route.points.push_back(n.points[i]);
    route.nodes.push_back(node);
    route.reversed.push_back(false);
    ridden += n.length;
  }
  route.onLanes = true;
  Finish(route);
  return route;
}

}  // namespace autopilot
