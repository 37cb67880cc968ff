#include "content/maps/CityGenerator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/Random.h"
#include "traffic/Bezier.h"

namespace content {
namespace {

using engine::Color;
using engine::Quat;
using engine::Random;
using engine::Vec2;
using engine::Vec3;

// Arm directions out of a junction: east, north, west, south.
constexpr int kEast = 0, kNorth = 1, kWest = 2, kSouth = 3;
const Vec3 kArmDir[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
int Opposite(int arm) { return (arm + 2) % 4; }

Vec3 RightOf(const Vec3& d) { return Vec3(d.z, 0, -d.x).Normalized(); }
float Yaw(const Vec3& d) { return std::atan2(d.x, d.z) * engine::kRad2Deg; }

struct TrafficEdgePlan {
  int i, j, arm;  // from junction (i, j) along arm (east or north)
  int count;      // number of consecutive grid edges
};

struct Plan {
  int grid;
  uint64_t seed;
  int fill;
  std::vector<TrafficEdgePlan> traffic;
  std::vector<std::pair<int, int>> curvedTraffic;  // (edge start node index, arm) of curved traffic edges
  bool waterAlongZ;     // the water band runs along z (crossed by east-west streets)
  int waterCell;        // the cell column (or row) holding the water
  float waterHalfWidth;
  std::vector<int> keptCrossings;  // rows (or columns) whose street bridges the water
  float streetRemoval;  // chance that a street without traffic is left out
  float parkChance;
  float curvedChance;   // chance that a street without traffic is curved
  Color ground;
  bool town;            // houses and gardens rather than towers
};

Plan PlanFor(int mapId) {
  Plan p{};
  if (mapId == 1) {
    p.grid = 16;
    p.seed = 0x5157'2001;
    p.fill = 300;
    // Two wrapping avenues each way, and a connector with a T at each end.
    p.traffic = {{0, 2, kEast, 16}, {0, 10, kEast, 16}, {6, 0, kNorth, 16}, {13, 0, kNorth, 16}, {6, 6, kEast, 7}};
    p.curvedTraffic = {{6 * 16 + 9, kEast}, {6 * 16 + 10, kEast}};
    p.waterAlongZ = false;
    p.waterCell = 13;
    p.waterHalfWidth = 45.0f;
    p.keptCrossings = {6, 13, 2};
    p.streetRemoval = 0.06f;
    p.parkChance = 0.08f;
    p.curvedChance = 0.03f;
    p.ground = Color::FromRgb(0x6f6f68);
    p.town = false;
  } else {
    p.grid = 12;
    p.seed = 0x5157'2000;
    p.fill = 100;
    // One wrapping avenue and a loop hanging off it at two T junctions.
    p.traffic = {{0, 4, kEast, 12}, {4, 4, kNorth, 1}, {4, 5, kEast, 2}, {6, 4, kNorth, 1}};
    p.curvedTraffic = {{5 * 12 + 4, kEast}, {5 * 12 + 5, kEast}};
    p.waterAlongZ = true;
    p.waterCell = 8;
    p.waterHalfWidth = 60.0f;
    p.keptCrossings = {4, 1, 8};
    p.streetRemoval = 0.22f;
    p.parkChance = 0.35f;
    p.curvedChance = 0.12f;
    p.ground = Color::FromRgb(0x5d8a45);
    p.town = true;
  }
  return p;
}

struct Edge {
  int a = 0, b = 0;  // node indices; b is a's neighbour along `arm`
  int arm = kEast;   // kEast or kNorth
  bool exists = true;
  bool traffic = false;
  bool water = false;  // crosses the water band
  float bulge = 0.0f;
};

class Builder {
 public:
  explicit Builder(int mapId) : plan_(PlanFor(mapId)), rng_(plan_.seed) {
    city_.mapId = mapId;
    city_.seed = plan_.seed;
    city_.grid = plan_.grid;
    city_.spacing = city_.mapSize / static_cast<float>(plan_.grid);
    city_.groundColor = plan_.ground;
    city_.trafficFill = plan_.fill;
    n_ = plan_.grid;
    sp_ = city_.spacing;
  }

  CityData Run() {
    MakeEdges();
    MakeWater();
    MakeTraffic();
    MakeStreets();
    MakeBlocks();
    MakeSpawn();
    return std::move(city_);
  }

 private:
  // ---- grid ----
  int Node(int i, int j) const { return ((j % n_ + n_) % n_) * n_ + ((i % n_ + n_) % n_); }
  Vec3 NodePos(int node) const {
    const float half = city_.mapSize * 0.5f;
    return {-half + ((node % n_) + 0.5f) * sp_, 0, -half + ((node / n_) + 0.5f) * sp_};
  }
  int EdgeIndex(int node, int arm) const {
    // Edges are stored as (node, east) and (node, north); west and south belong to the neighbour.
    const int i = node % n_, j = node / n_;
    if (arm == kEast) return 2 * node;
    if (arm == kNorth) return 2 * node + 1;
    if (arm == kWest) return 2 * Node(i - 1, j);
    return 2 * Node(i, j - 1) + 1;
  }
  // Is `arm` of `node` the stored direction of its edge (the edge leaves the node that way)?
  static bool Forward(int arm) { return arm == kEast || arm == kNorth; }

  void MakeEdges() {
    edges_.resize(2 * n_ * n_);
    for (int node = 0; node < n_ * n_; ++node) {
      const int i = node % n_, j = node / n_;
      edges_[2 * node] = Edge{node, Node(i + 1, j), kEast};
      edges_[2 * node + 1] = Edge{node, Node(i, j + 1), kNorth};
    }
    for (const TrafficEdgePlan& t : plan_.traffic) {
      for (int k = 0; k < t.count; ++k) {
        const int node = t.arm == kEast ? Node(t.i + k, t.j) : Node(t.i, t.j + k);
        edges_[EdgeIndex(node, t.arm)].traffic = true;
      }
    }
    for (auto [node, arm] : plan_.curvedTraffic) edges_[EdgeIndex(node, arm)].bulge = 22.0f;
    // Water: streets across the band become bridges where kept, and vanish elsewhere.
    for (Edge& e : edges_) {
      const int i = e.a % n_, j = e.a / n_;
      const bool crosses = plan_.waterAlongZ ? (e.arm == kEast && i == plan_.waterCell)
                                             : (e.arm == kNorth && j == plan_.waterCell);
      if (!crosses) continue;
      const int along = plan_.waterAlongZ ? j : i;
      const bool kept = e.traffic || std::find(plan_.keptCrossings.begin(), plan_.keptCrossings.end(), along) !=
                                         plan_.keptCrossings.end();
      e.water = true;
      if (!kept) e.exists = false;
    }
    // Variety: leave some quiet streets out (never one that isolates a junction), curve a few.
    for (Edge& e : edges_) {
      if (e.traffic || e.water || !e.exists) continue;
      if (rng_.Value() < plan_.streetRemoval && Degree(e.a) > 2 && Degree(e.b) > 2) e.exists = false;
    }
    for (Edge& e : edges_) {
      if (e.traffic || e.water || !e.exists) continue;
      if (rng_.Value() < plan_.curvedChance) e.bulge = (rng_.Value() < 0.5f ? -1.0f : 1.0f) * rng_.Range(12.0f, 26.0f);
    }
  }

  int Degree(int node) const {
    int d = 0;
    for (int arm = 0; arm < 4; ++arm) d += edges_[EdgeIndex(node, arm)].exists ? 1 : 0;
    return d;
  }
  int TrafficDegree(int node) const {
    int d = 0;
    for (int arm = 0; arm < 4; ++arm) d += edges_[EdgeIndex(node, arm)].traffic ? 1 : 0;
    return d;
  }

  // Centreline of an edge at s in [0, 1], from its stored start node (unwrapped).
  Vec3 Centre(const Edge& e, float s) const {
    const Vec3 d = kArmDir[e.arm];
    const float bump = std::sin(engine::kPi * s);
    return NodePos(e.a) + d * (sp_ * s) + RightOf(d) * (e.bulge * bump * bump);
  }
  Vec3 CentreTangent(const Edge& e, float s) const {
    const Vec3 d = kArmDir[e.arm];
    return d * sp_ + RightOf(d) * (e.bulge * engine::kPi * std::sin(2.0f * engine::kPi * s));
  }

  // ---- wrapping ----
  float Wrap(float v) const {
    const float size = city_.mapSize, half = size * 0.5f;
    float w = v - size * std::floor((v + half) / size);
    if (w < -half) w += size;  // rounding can land a hair outside
    if (w >= half) w -= size;
    return w;
  }
  Vec3 WrapPoint(const Vec3& p) const { return {Wrap(p.x), p.y, Wrap(p.z)}; }
  // Moves p by whole map sizes so it lies within half a map of `ref`.
  Vec3 Near(const Vec3& p, const Vec3& ref) const {
    const float size = city_.mapSize;
    return {p.x + size * std::round((ref.x - p.x) / size), p.y, p.z + size * std::round((ref.z - p.z) / size)};
  }

  // ---- water ----
  void MakeWater() {
    const float half = city_.mapSize * 0.5f;
    const float margin = 600.0f;
    const float centre = -half + (plan_.waterCell + 1.0f) * sp_;  // middle of the cell
    WaterSpec w;
    if (plan_.waterAlongZ) {
      w.min = {centre - plan_.waterHalfWidth, -half - margin};
      w.max = {centre + plan_.waterHalfWidth, half + margin};
    } else {
      w.min = {-half - margin, centre - plan_.waterHalfWidth};
      w.max = {half + margin, centre + plan_.waterHalfWidth};
    }
    city_.water.push_back(w);
  }

  // ---- traffic ----
  struct ArmLanes {
    LaneAddress arriving{-1, -1};  // the lane that ends at this junction from this arm
    LaneAddress departing{-1, -1};
  };

  LaneSpec& LaneAt(const LaneAddress& a) { return city_.roads[a.road].lanes[a.lane]; }

  static LaneSpec CurveLane(const Vec3& p0, const Vec3& t0, const Vec3& p3, const Vec3& t1) {
    LaneSpec lane;
    const Vec3 d0 = Vec3(t0.x, 0, t0.z).Normalized(), d1 = Vec3(t1.x, 0, t1.z).Normalized();
    const Vec3 chord = p3 - p0;
    const float turn = Vec3::Angle(d0, d1);
    lane.points = {p0, p0, p3, p3};
    if (turn < 0.5f && Vec3::Angle(d0, chord) < 0.5f) {
      lane.controls = 0;
      return lane;
    }
    float k = chord.Length() / 3.0f;
    if (turn >= 0.5f) {
      const float theta = turn * engine::kDeg2Rad;
      const float radius = chord.Length() / (2.0f * std::sin(theta * 0.5f));
      k = 4.0f / 3.0f * std::tan(theta * 0.25f) * radius;
    }
    lane.controls = 2;
    lane.points[1] = p0 + d0 * k;
    lane.points[2] = p3 - d1 * k;
    return lane;
  }

  // Points along an edge's lane: direction +1 runs with the edge, -1 against it.
  Vec3 LanePoint(const Edge& e, float s, int direction) const {
    const Vec3 t = CentreTangent(e, s) * static_cast<float>(direction);
    return Centre(e, s) + RightOf(t) * CityGenerator::kLaneOffset;
  }

  int AddRoad(std::string name, int intersection) {
    RoadSpec road;
    road.name = std::move(name);
    road.intersectionId = intersection;
    city_.roads.push_back(std::move(road));
    return static_cast<int>(city_.roads.size()) - 1;
  }

  // A lane's points are shifted as a whole so that its start lies in the map square.
  // By the chord's middle: a lane that ends (or starts) on an edge stays on its side.
  void PlaceInSquare(LaneSpec& lane) const {
    const Vec3 mid = (lane.points[0] + lane.points[3]) * 0.5f;
    const Vec3 shift = WrapPoint(mid) - mid;
    for (Vec3& p : lane.points) p += Vec3(shift.x, 0, shift.z);
  }

  // Where a straight edge's centreline crosses a map edge, as s in (s0, s1); -1 if it does not.
  float SeamCrossing(const Edge& e, float s0, float s1) const {
    const float half = city_.mapSize * 0.5f;
    const Vec3 a = Centre(e, s0), b = Centre(e, s1);
    const float from = e.arm == kEast ? a.x : a.z, to = e.arm == kEast ? b.x : b.z;
    for (float line : {half, -half})
      if ((from - line) * (to - line) < 0.0f) return s0 + (s1 - s0) * (line - from) / (to - from);
    return -1.0f;
  }

  void MakeTraffic() {
    arms_.assign(n_ * n_, {});
    // Ordinary roads along each traffic edge, split into lanes of at most kMaxLaneLength.
    for (size_t ei = 0; ei < edges_.size(); ++ei) {
      const Edge& e = edges_[ei];
      if (!e.traffic) continue;
      const bool throughA = IsThrough(e.a), throughB = IsThrough(e.b);
      const float trimA = throughA ? 0.0f : CityGenerator::kJunctionRadius;
      const float trimB = throughB ? 0.0f : CityGenerator::kJunctionRadius;
      const float s0 = trimA / sp_, s1 = 1.0f - trimB / sp_;
      // Break points along the edge: pieces of at most kMaxLaneLength, and a
      // break exactly on a map edge, so every lane lies inside the square and
      // cars are drawn where the road is.
      std::vector<float> cuts{s0};
      const float seam = SeamCrossing(e, s0, s1);
      for (auto [from, to] : seam > 0 ? std::vector<std::pair<float, float>>{{s0, seam}, {seam, s1}}
                                      : std::vector<std::pair<float, float>>{{s0, s1}}) {
        const int n = std::max(1, static_cast<int>(std::ceil((to - from) * sp_ / CityGenerator::kMaxLaneLength)));
        for (int k = 1; k <= n; ++k) cuts.push_back(from + (to - from) * k / n);
      }
      const int pieces = static_cast<int>(cuts.size()) - 1;
      const int road = AddRoad("Road " + std::to_string(e.a % n_) + "-" + std::to_string(e.a / n_) +
                                   (e.arm == kEast ? " east" : " north"),
                               -1);
      for (int direction : {1, -1}) {
        const int first = static_cast<int>(city_.roads[road].lanes.size());
        for (int k = 0; k < pieces; ++k) {
          // Along the direction of travel.
          const float sa = direction > 0 ? cuts[k] : cuts[pieces - k];
          const float sb = direction > 0 ? cuts[k + 1] : cuts[pieces - k - 1];
          LaneSpec lane;
          lane.points[0] = LanePoint(e, sa, direction);
          lane.points[3] = LanePoint(e, sb, direction);
          if (e.bulge != 0.0f) {
            const float ds = (sb - sa) / 3.0f;
            lane.controls = 2;
            lane.points[1] = lane.points[0] + CentreTangent(e, sa) * ds;
            lane.points[2] = lane.points[3] - CentreTangent(e, sb) * ds;
          } else {
            lane.points[1] = lane.points[0];
            lane.points[2] = lane.points[3];
          }
          if (k + 1 < pieces) lane.successors.push_back({road, first + k + 1});
          city_.roads[road].lanes.push_back(lane);
        }
        const LaneAddress firstLane{road, first}, lastLane{road, first + pieces - 1};
        // Direction +1 leaves a by e.arm and arrives at b from the opposite arm.
        const int startNode = direction > 0 ? e.a : e.b, endNode = direction > 0 ? e.b : e.a;
        const int startArm = direction > 0 ? e.arm : Opposite(e.arm);
        const int endArm = direction > 0 ? Opposite(e.arm) : e.arm;
        arms_[startNode][startArm].departing = firstLane;
        arms_[endNode][endArm].arriving = lastLane;
      }
    }
    for (LaneSpec& lane : AllLanes()) PlaceInSquare(lane);
    // Junctions, bends and straight runs.
    for (int node = 0; node < n_ * n_; ++node) {
      const int degree = TrafficDegree(node);
      if (degree == 0) continue;
      if (IsThrough(node)) {
        for (int arm = 0; arm < 4; ++arm) {
          const ArmLanes& in = arms_[node][arm];
          if (in.arriving.road < 0) continue;
          LaneAt(in.arriving).successors.push_back(arms_[node][Opposite(arm)].departing);
        }
        continue;
      }
      const bool junction = degree >= 3;
      const int id = node;  // row-major grid index
      const int road = AddRoad((junction ? "Junction " : "Bend ") + std::to_string(id), junction ? id : -1);
      const Vec3 centre = NodePos(node);
      std::vector<std::pair<float, LaneSpec>> movements;  // |turn|, lane
      std::vector<LaneAddress> from;
      for (int in = 0; in < 4; ++in) {
        if (arms_[node][in].arriving.road < 0) continue;
        for (int out = 0; out < 4; ++out) {
          if (out == in || arms_[node][out].departing.road < 0) continue;
          const LaneSpec& a = LaneAt(arms_[node][in].arriving);
          const LaneSpec& b = LaneAt(arms_[node][out].departing);
          const Vec3 p0 = Near(a.points[3], centre), p3 = Near(b.points[0], centre);
          const Vec3 t0 = a.controls ? a.points[3] - a.points[2] : a.points[3] - a.points[0];
          const Vec3 t1 = b.controls ? b.points[1] - b.points[0] : b.points[3] - b.points[0];
          LaneSpec lane = CurveLane(p0, t0, p3, t1);
          lane.successors.push_back(arms_[node][out].departing);
          const float turn = engine::DeltaAngle(Yaw(kArmDir[Opposite(in)]), Yaw(kArmDir[out]));
          movements.push_back({std::fabs(turn), lane});
          from.push_back(arms_[node][in].arriving);
        }
      }
      if (junction) AssignJunctionFlags(movements);
      for (size_t m = 0; m < movements.size(); ++m) {
        LaneSpec lane = movements[m].second;
        PlaceInSquare(lane);
        city_.roads[road].lanes.push_back(lane);
        LaneAt(from[m]).successors.push_back({road, static_cast<int>(city_.roads[road].lanes.size()) - 1});
      }
    }
  }

  // A path of a lane sampled for the crossing test (no wrapping: one junction's lanes lie together).
  static std::vector<Vec3> Sampled(const LaneSpec& lane) {
    std::vector<Vec3> out;
    for (int i = 0; i <= 16; ++i) {
      const float t = i / 16.0f;
      out.push_back(lane.controls ? Bezier::GetPoint(lane.points[0], lane.points[1], lane.points[2], lane.points[3], t)
                                  : lane.points[0] + (lane.points[3] - lane.points[0]) * t);
    }
    return out;
  }

  static bool Cross(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    const bool sameStart = Vec3::Distance(a.front(), b.front()) < 0.5f;
    const bool sameEnd = Vec3::Distance(a.back(), b.back()) < 0.5f;
    for (size_t i = 0; i + 1 < a.size(); ++i)
      for (size_t k = 0; k + 1 < b.size(); ++k) {
        const Vec3 r = a[i + 1] - a[i], q = b[k + 1] - b[k], w = b[k] - a[i];
        const float den = r.x * q.z - r.z * q.x;
        if (std::fabs(den) < 1e-9f) continue;
        const float t = (w.x * q.z - w.z * q.x) / den, u = (w.x * r.z - w.z * r.x) / den;
        if (t < 0 || t > 1 || u < 0 || u > 1) continue;
        const Vec3 at = a[i] + r * t;
        if (sameStart && Vec3::Distance(at, a.front()) < 3.0f) continue;
        if (sameEnd && Vec3::Distance(at, a.back()) < 3.0f) continue;
        return true;
      }
    return false;
  }

  // Movements that cross nothing never wait. Of the rest, a set that cross one
  // another nowhere (straight on first) share the junction freely; every other
  // movement waits for a clear junction, which keeps it apart from all of them.
  static void AssignJunctionFlags(std::vector<std::pair<float, LaneSpec>>& movements) {
    const size_t n = movements.size();
    std::vector<std::vector<Vec3>> paths;
    for (const auto& m : movements) paths.push_back(Sampled(m.second));
    std::vector<std::vector<bool>> crosses(n, std::vector<bool>(n, false));
    std::vector<bool> any(n, false);
    for (size_t a = 0; a < n; ++a)
      for (size_t b = a + 1; b < n; ++b)
        if (Cross(paths[a], paths[b])) crosses[a][b] = crosses[b][a] = any[a] = any[b] = true;
    std::vector<size_t> order;
    for (size_t a = 0; a < n; ++a) order.push_back(a);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return movements[a].first < movements[b].first; });
    std::vector<size_t> free;
    for (size_t a : order) {
      LaneSpec& lane = movements[a].second;
      if (!any[a]) {
        lane.dontWaitForThisLane = true;
        continue;
      }
      bool clash = false;
      for (size_t f : free) clash |= crosses[a][f];
      if (!clash) free.push_back(a);
      else lane.waitForClearIntersection = true;
    }
  }

  bool HasTrafficArm(int node, int arm) const { return edges_[EdgeIndex(node, arm)].traffic; }
  // Two traffic arms straight across: lanes run straight through, no junction.
  bool IsThrough(int node) const {
    if (TrafficDegree(node) != 2) return false;
    return (HasTrafficArm(node, kEast) && HasTrafficArm(node, kWest)) ||
           (HasTrafficArm(node, kNorth) && HasTrafficArm(node, kSouth));
  }

  std::vector<std::reference_wrapper<LaneSpec>> AllLanes() {
    std::vector<std::reference_wrapper<LaneSpec>> out;
    for (RoadSpec& r : city_.roads)
      for (LaneSpec& l : r.lanes) out.push_back(l);
    return out;
  }

  // ---- streets and junction plates ----
  float Width(const Edge& e) const { return e.traffic ? (plan_.town ? 12.0f : 14.0f) : (plan_.town ? 9.0f : 10.0f); }

  void MakeStreets() {
    for (int node = 0; node < n_ * n_; ++node) {
      const int degree = Degree(node);
      if (degree == 0) continue;
      JunctionSpec j;
      j.position = NodePos(node);
      j.id = node;
      j.ways = degree;
      j.hasTraffic = TrafficDegree(node) > 0;
      for (int arm = 0; arm < 4; ++arm) {
        const Edge& e = edges_[EdgeIndex(node, arm)];
        if (e.exists) j.size = std::max(j.size, Width(e));
      }
      city_.junctions.push_back(j);
    }
    for (const Edge& e : edges_) {
      if (!e.exists) continue;
      StreetSpec s;
      s.kind = e.traffic ? StreetKind::Avenue : StreetKind::Street;
      s.width = Width(e);
      s.hasTraffic = e.traffic;
      s.curved = e.bulge != 0.0f;
      const int samples = s.curved ? 24 : 1;
      for (int k = 0; k <= samples; ++k) s.centreline.push_back(Centre(e, static_cast<float>(k) / samples));
      city_.streets.push_back(std::move(s));
      if (e.water) {
        const Vec3 a = NodePos(e.a);
        BridgeSpec b;
        b.alongX = e.arm == kEast;
        const float hw = Width(e) * 0.5f + 1.0f;
        const WaterSpec& w = city_.water.front();
        if (b.alongX) {
          b.min = {w.min.x - 8.0f, a.z - hw};
          b.max = {w.max.x + 8.0f, a.z + hw};
        } else {
          b.min = {a.x - hw, w.min.y - 8.0f};
          b.max = {a.x + hw, w.max.y + 8.0f};
        }
        city_.bridges.push_back(b);
      }
      MakeStreetFurniture(e);
    }
  }

  // Lamps along both sides; now and then a bench and a bin, or road works with cones and barriers.
  void MakeStreetFurniture(const Edge& e) {
    const float w = Width(e);
    const float step = e.traffic ? 45.0f : 70.0f;
    const int count = static_cast<int>(sp_ / step);
    for (int k = 1; k < count; ++k) {
      const float s = static_cast<float>(k) / count;
      if (InWater(Centre(e, s), 4.0f)) continue;
      const Vec3 c = Centre(e, s), t = CentreTangent(e, s).Normalized(), r = RightOf(t);
      for (int side : {1, -1}) {
        if (!e.traffic && side == -1 && k % 2 == 0) continue;
        const Vec3 p = c + r * (side * (w * 0.5f + 0.6f)) + Vec3(0, 0.15f, 0);
        city_.lamps.push_back({WrapPoint(p), Yaw(r * static_cast<float>(-side))});
      }
    }
    if (e.traffic) return;
    const Vec3 mid = Centre(e, 0.5f), t = CentreTangent(e, 0.5f).Normalized(), r = RightOf(t);
    const float roll = rng_.Value();
    if (roll < 0.12f) {
      // Road works: a row of cones closing one side, barriers at the ends.
      for (int k = -3; k <= 3; ++k)
        city_.props.push_back({PropKind::Cone, WrapPoint(mid + t * (k * 3.0f) + r * 1.2f + Vec3(0, 0.03f, 0)), Yaw(t)});
      city_.props.push_back({PropKind::Barrier, WrapPoint(mid + t * -11.0f + r * 2.2f + Vec3(0, 0.03f, 0)), Yaw(r)});
      city_.props.push_back({PropKind::Barrier, WrapPoint(mid + t * 11.0f + r * 2.2f + Vec3(0, 0.03f, 0)), Yaw(r)});
    } else if (roll < 0.55f && !InWater(mid, 10.0f)) {
      const float side = rng_.Value() < 0.5f ? 1.0f : -1.0f;
      const Vec3 kerb = mid + r * (side * (w * 0.5f + 1.6f)) + Vec3(0, 0.15f, 0);
      city_.props.push_back({PropKind::Bench, WrapPoint(kerb), Yaw(r * -side)});
      city_.props.push_back({PropKind::Bin, WrapPoint(kerb + t * 2.5f), Yaw(t)});
    }
  }

  bool InWater(const Vec3& p, float margin) const {
    for (const WaterSpec& w : city_.water) {
      const Vec3 q = WrapPoint(p);
      for (float shift : {-city_.mapSize, 0.0f, city_.mapSize}) {
        const float x = plan_.waterAlongZ ? q.x + shift : q.x, z = plan_.waterAlongZ ? q.z : q.z + shift;
        if (x > w.min.x - margin && x < w.max.x + margin && z > w.min.y - margin && z < w.max.y + margin) return true;
      }
    }
    return false;
  }

  // ---- blocks ----
  void MakeBlocks() {
    const float pavement = 4.0f;
    for (int node = 0; node < n_ * n_; ++node) {
      const int i = node % n_, j = node / n_;
      const Edge& south = edges_[EdgeIndex(node, kEast)];
      const Edge& west = edges_[EdgeIndex(node, kNorth)];
      const Edge& north = edges_[EdgeIndex(Node(i, j + 1), kEast)];
      const Edge& east = edges_[EdgeIndex(Node(i + 1, j), kNorth)];
      const Vec3 corner = NodePos(node);
      auto half = [&](const Edge& e) { return e.exists ? Width(e) * 0.5f : 2.0f; };
      Vec2 mn{corner.x + half(west), corner.z + half(south)};
      Vec2 mx{corner.x + sp_ - half(east), corner.z + sp_ - half(north)};
      const bool curvedSide = south.bulge != 0 || west.bulge != 0 || north.bulge != 0 || east.bulge != 0;
      const bool waterCell = plan_.waterAlongZ ? i == plan_.waterCell : j == plan_.waterCell;
      if (waterCell) {
        // The two banks either side of the water are parks.
        const WaterSpec& w = city_.water.front();
        if (plan_.waterAlongZ) {
          AddBlock({mn.x, mn.y}, {w.min.x, mx.y}, BlockKind::Park);
          AddBlock({w.max.x, mn.y}, {mx.x, mx.y}, BlockKind::Park);
        } else {
          AddBlock({mn.x, mn.y}, {mx.x, w.min.y}, BlockKind::Park);
          AddBlock({mn.x, w.max.y}, {mx.x, mx.y}, BlockKind::Park);
        }
        continue;
      }
      BlockKind kind = BlockKind::Buildings;
      const float roll = rng_.Value();
      if (curvedSide || roll < plan_.parkChance) kind = BlockKind::Park;
      else if (roll < plan_.parkChance + 0.05f) kind = BlockKind::Plaza;
      AddBlock(mn, mx, kind);
      if (kind == BlockKind::Buildings) MakeBuildings(mn + Vec2(pavement, pavement), mx - Vec2(pavement, pavement));
      if (kind == BlockKind::Plaza) MakePlaza(mn, mx);
    }
  }

  void AddBlock(Vec2 mn, Vec2 mx, BlockKind kind) {
    if (mx.x - mn.x < 4.0f || mx.y - mn.y < 4.0f) return;
    city_.blocks.push_back({mn, mx, kind});
    if (kind == BlockKind::Park) MakePark(mn, mx);
  }

  void MakePark(Vec2 mn, Vec2 mx) {
    const float step = plan_.town ? 24.0f : 28.0f;
    for (float x = mn.x + 8.0f; x < mx.x - 8.0f; x += step)
      for (float z = mn.y + 8.0f; z < mx.y - 8.0f; z += step) {
        if (rng_.Value() < (plan_.town ? 0.5f : 0.35f)) continue;
        const Vec3 p{x + rng_.Range(-5.0f, 5.0f), 0, z + rng_.Range(-5.0f, 5.0f)};
        city_.trees.push_back({WrapPoint(p), rng_.Range(6.0f, 13.0f)});
      }
  }

  void MakePlaza(Vec2 mn, Vec2 mx) {
    const Vec2 c = (mn + mx) * 0.5f;
    for (int k = 0; k < 4; ++k) {
      const float a = k * 90.0f * engine::kDeg2Rad;
      const Vec3 p{c.x + std::sin(a) * 18.0f, 0.15f, c.y + std::cos(a) * 18.0f};
      city_.props.push_back({PropKind::Bench, WrapPoint(p), k * 90.0f + 180.0f});
      city_.trees.push_back({WrapPoint(p + Vec3(std::sin(a), 0, std::cos(a)) * 6.0f), 7.0f});
    }
    city_.props.push_back({PropKind::Bin, WrapPoint({c.x + 4.0f, 0.15f, c.y + 4.0f}), 0.0f});
  }

  // Lots fill the block in four quadrants around a middle alley, so no building
  // ever crosses a cell's middle, where the map's edges run.
  void MakeBuildings(Vec2 mn, Vec2 mx) {
    const Vec2 mid = (mn + mx) * 0.5f;
    const float alley = 3.0f;
    const Vec2 quads[4][2] = {{mn, {mid.x - alley, mid.y - alley}},
                              {{mid.x + alley, mn.y}, {mx.x, mid.y - alley}},
                              {{mn.x, mid.y + alley}, {mid.x - alley, mx.y}},
                              {{mid.x + alley, mid.y + alley}, mx}};
    const Vec3 centre = Vec3(mid.x, 0, mid.y);
    const float fromCentre = WrapPoint(centre).Length() / (city_.mapSize * 0.5f);
    for (const auto& q : quads) {
      if (plan_.town) Houses(q[0], q[1]);
      else Towers(q[0], q[1], fromCentre);
    }
  }

  void Towers(Vec2 mn, Vec2 mx, float fromCentre) {
    const float w = mx.x - mn.x, d = mx.y - mn.y;
    const int nx = std::max(1, static_cast<int>(w / rng_.Range(38.0f, 62.0f)));
    const int nz = std::max(1, static_cast<int>(d / rng_.Range(38.0f, 62.0f)));
    static const uint32_t palette[] = {0x8c8f94, 0xa9a59b, 0x6e7f95, 0xc2b59b, 0x5b6470, 0x9aa7b0, 0xb08d74, 0x7d8c7a};
    const float downtown = std::max(0.0f, 1.0f - fromCentre * 1.6f);
    for (int a = 0; a < nx; ++a)
      for (int b = 0; b < nz; ++b) {
        const float gap = 1.5f;
        BuildingSpec s;
        s.min = {mn.x + w * a / nx + gap, mn.y + d * b / nz + gap};
        s.max = {mn.x + w * (a + 1) / nx - gap, mn.y + d * (b + 1) / nz - gap};
        s.height = rng_.Range(14.0f, 45.0f) + downtown * rng_.Range(20.0f, 110.0f);
        s.color = Color::FromRgb(palette[rng_.Range(0, 8)]) * rng_.Range(0.85f, 1.1f);
        s.color.a = 1.0f;
        AddBuilding(s);
      }
  }

  void Houses(Vec2 mn, Vec2 mx) {
    static const uint32_t walls[] = {0xe8dcc0, 0xd9b99b, 0xf0e6d8, 0xc8d4c0, 0xe3c6a8, 0xbfc9d6, 0xd7a68a};
    // A row of houses along the two outer sides of the quadrant (those on a street).
    const float lot = 24.0f, depth = 14.0f;
    auto place = [&](Vec2 a, Vec2 b) {
      BuildingSpec s;
      s.min = a;
      s.max = b;
      s.height = rng_.Range(5.5f, 11.0f);
      s.color = Color::FromRgb(walls[rng_.Range(0, 7)]);
      s.pitchedRoof = true;
      AddBuilding(s);
    };
    const int nx = static_cast<int>((mx.x - mn.x) / lot);
    for (int k = 0; k < nx; ++k) {
      const float x0 = mn.x + k * lot + 4.0f, x1 = x0 + lot - 8.0f;
      if (rng_.Value() < 0.85f) place({x0, mn.y + 3.0f}, {x1, mn.y + 3.0f + depth});
      if (rng_.Value() < 0.85f) place({x0, mx.y - 3.0f - depth}, {x1, mx.y - 3.0f});
    }
    // Gardens behind: a few trees.
    for (int k = 0; k < 9; ++k) {
      const Vec3 p{rng_.Range(mn.x + 6.0f, mx.x - 6.0f), 0, rng_.Range(mn.y + depth + 8.0f, mx.y - depth - 8.0f)};
      if (mx.y - mn.y > 2 * depth + 20.0f) city_.trees.push_back({WrapPoint(p), rng_.Range(5.0f, 9.0f)});
    }
  }

  void AddBuilding(BuildingSpec s) {
    if (s.max.x - s.min.x < 4.0f || s.max.y - s.min.y < 4.0f) return;
    // Wrap by the footprint's centre; the lot never straddles an edge.
    const Vec2 c = (s.min + s.max) * 0.5f;
    const Vec3 w = WrapPoint({c.x, 0, c.y});
    const Vec2 shift{w.x - c.x, w.z - c.y};
    s.min += shift;
    s.max += shift;
    city_.buildings.push_back(s);
  }

  // ---- spawn ----
  void MakeSpawn() {
    // On the first avenue near the middle of the map, facing along its lane.
    const TrafficEdgePlan& avenue = plan_.traffic.front();
    const int node = Node(avenue.i + n_ / 2 - 1, avenue.j);
    const LaneAddress lane = arms_[node][avenue.arm].departing;
    const LaneSpec& spec = LaneAt(lane);
    const float t = 0.5f;
    const Vec3 p = spec.points[0] + (spec.points[3] - spec.points[0]) * t;
    city_.spawn.position = p + Vec3(0, 0.5f, 0);
    city_.spawn.rotation = Quat::LookRotation((spec.points[3] - spec.points[0]).Normalized());
    city_.spawn.lane = lane;
  }

  Plan plan_;
  Random rng_;
  CityData city_;
  int n_ = 0;
  float sp_ = 0.0f;
  std::vector<Edge> edges_;
  std::vector<std::array<ArmLanes, 4>> arms_;
};

}  // namespace

CityData CityGenerator::Generate(int mapId) { return Builder(mapId == 1 ? 1 : 0).Run(); }

}  // namespace content
