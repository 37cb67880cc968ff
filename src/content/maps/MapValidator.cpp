/*
 * Checks lane records against the curves they point at and gathers what is wrong as lines of text
 * instead of stopping at the first fault. Validate makes one pass over all lanes that checks each
 * by itself and also collects the successor graph and the sampled junction paths; the junction and
 * reachability checks then work on those collections. ValidateAllMaps feeds it both generated
 * cities and adds a navigation test of its own, turning the total into an exit code. Distances
 * between lanes are taken modulo the map size, because traffic runs on across the edges.
 */
#include "content/maps/MapValidator.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "content/maps/CityGenerator.h"
#include "content/maps/MapGeometryBuilder.h"
#include "content/maps/MapTrafficBuilder.h"
#include "content/maps/RoadNetwork.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/core/World.h"
#include "traffic/LaneBezierHandler.h"

namespace content {
namespace {

using Data = TrafficLaneManager;
using engine::Vec3;

std::string Name(int road, int lane) { return "road " + std::to_string(road) + " lane " + std::to_string(lane); }

// Difference a - b with x and z taken the short way round the map.
Vec3 WrappedDelta(const Vec3& a, const Vec3& b, float size) {
  // With size 1000, x of 490 and -490 differ by 980; round(0.98) is 1, so the result is -20. A
  // size of 0 means no wrapping, and height is never wrapped.
  Vec3 d = a - b;
  if (size > 0.0f) {
    d.x -= size * std::round(d.x / size);
    d.z -= size * std::round(d.z / size);
  }
  return d;
}

// Sums 64 straight chords between evenly spaced curve parameters, so a bend comes out very
// slightly short.
float ArcLength(const LaneBezierHandler& c) {
  float length = 0.0f;
  Vec3 prev = c.GetPosition(0.0f, true);
  for (int i = 1; i <= 64; ++i) {
    const Vec3 next = c.GetPosition(i / 64.0f, true);
    length += Vec3::Distance(prev, next);
    prev = next;
  }
  return length;
}

// Solves a + t(b - a) = c + u(d - c) seen from above, ignoring height. Touching end points count
// as a crossing; parallel segments do not, even when they overlap. `at` is written only when the
// result is true, and takes its height from the first segment.
bool SegmentsCross(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec3& at) {
  const float r_x = b.x - a.x, r_z = b.z - a.z, s_x = d.x - c.x, s_z = d.z - c.z;
  const float den = r_x * s_z - r_z * s_x;
  if (std::fabs(den) < 1e-9f) return false;
  const float t = ((c.x - a.x) * s_z - (c.z - a.z) * s_x) / den;
  const float u = ((c.x - a.x) * r_z - (c.z - a.z) * r_x) / den;
  if (t < 0 || t > 1 || u < 0 || u > 1) return false;
  at = a + (b - a) * t;
  return true;
}

// One junction lane sampled for the crossing test, with the address and flags needed to judge and
// name it.
struct JunctionLane {
  int road, lane;
  std::vector<Vec3> path;  // unwrapped near the junction's first lane
  bool wait, dontWait;
};

// Do two junction lanes cross anywhere but where they share a start or an end?
bool PathsCross(const JunctionLane& a, const JunctionLane& b) {
  // Lanes that fork from one start or merge into one end always touch there, so a hit within this
  // many metres of the shared point is passed over. With a shared start, a hit 2 m along is
  // ignored and one 4 m along counts.
  const float near = 2.5f;
  const bool sameStart = Vec3::Distance(a.path.front(), b.path.front()) < 0.5f;
  const bool sameEnd = Vec3::Distance(a.path.back(), b.path.back()) < 0.5f;
  for (size_t i = 0; i + 1 < a.path.size(); ++i)
    for (size_t k = 0; k + 1 < b.path.size(); ++k) {
      Vec3 at;
      if (!SegmentsCross(a.path[i], a.path[i + 1], b.path[k], b.path[k + 1], at)) continue;
      if (sameStart && Vec3::Distance(at, a.path.front()) < near) continue;
      if (sameEnd && Vec3::Distance(at, a.path.back()) < near) continue;
      return true;
    }
  return false;
}

}  // namespace

// Text beyond the buffer is cut off by snprintf. The fault figure is the number of lines kept,
// which Validate caps.
std::string MapValidationReport::Summary() const {
  char line[512];
  std::snprintf(line, sizeof line,
                "Map%d: %d roads, %d lanes, %d junctions (%d lanes: %d wait, %d never wait, %d crossing pairs), "
                "%d successor links, %.0f m of lane, %d cars = %.1f m per car, %zu faults",
                mapId, roads, lanes, junctions, junctionLanes, waitLanes, dontWaitLanes, crossingPairs,
                successorLinks, laneMetres, cars, metresPerCar, faults.size());
  return line;
}

// Expects the curves to be prepared already, and the objects behind the records to be alive. A bad
// lane is reported and the pass goes on, so one run shows as many faults as it can.
MapValidationReport MapValidator::Validate(const Data::MapTrafficData& data, int mapId, float mapSize, int cars) {
  MapValidationReport report;
  report.mapId = mapId;
  // Keeps the first 200 faults and drops the rest, so a badly broken map cannot flood the report;
  // the count therefore stops at 200.
  auto fault = [&](const std::string& text) {
    if (report.faults.size() < 200) report.faults.push_back("Map" + std::to_string(mapId) + ": " + text);
  };
  report.roads = static_cast<int>(data.RoadData.size());
  if (data.RoadCount != report.roads) fault("RoadCount differs from the number of roads");

  // Dense numbering of lanes for the graph checks.
  std::vector<std::vector<int>> index(data.RoadData.size());
  // The reverse of index: with 2 lanes on road 0 and 3 on road 1, road 1 lane 1 gets number 3, so
  // index[1][1] is 3 and address[3] is {1, 1}.
  std::vector<std::pair<int, int>> address;
  for (size_t r = 0; r < data.RoadData.size(); ++r) {
    for (size_t l = 0; l < data.RoadData[r].Lanes.size(); ++l) {
      index[r].push_back(static_cast<int>(address.size()));
      address.push_back({static_cast<int>(r), static_cast<int>(l)});
    }
  }
  report.lanes = static_cast<int>(address.size());
  // Edges by dense lane number, kept in both directions so that reachability can be searched
  // forwards and backwards.
  std::vector<std::vector<int>> next(address.size()), prev(address.size());

  std::map<int, std::vector<JunctionLane>> junctions;
  bool anyOrdinary = false;
  for (size_t r = 0; r < data.RoadData.size(); ++r) {
    const Data::Road& road = data.RoadData[r];
    if (road.LaneCount != static_cast<int>(road.Lanes.size())) fault("road " + std::to_string(r) + ": LaneCount differs");
    if (road.IntersectionID < 0) anyOrdinary = true;
    for (size_t l = 0; l < road.Lanes.size(); ++l) {
      const Data::Lane& lane = road.Lanes[l];
      const std::string name = Name(static_cast<int>(r), static_cast<int>(l));
      if (lane.RoadID != static_cast<int>(r)) fault(name + ": RoadID is " + std::to_string(lane.RoadID));
      if (!lane.Bezier || !lane.StartLane || !lane.EndLane) {
        fault(name + ": no curve, start or end");
        // Nothing below can run without the curve. The lane gets no outgoing edges, so the
        // reachability check will normally list it too.
        continue;
      }
      LaneBezierHandler& curve = *lane.Bezier;
      if (lane.JointLaneCount != static_cast<int>(lane.JointLanes.size())) fault(name + ": JointLaneCount differs");
      if (Vec3::Distance(curve.GetPoint(0), lane.StartLane->Position()) > 0.01f ||
          Vec3::Distance(curve.GetPoint(3), lane.EndLane->Position()) > 0.01f)
        fault(name + ": cached points differ from its start and end markers");
      if (mapSize > 0.0f)
        for (int end : {0, 3}) {
          // Only the two ends must lie inside the square, to within 1 cm.
          const Vec3 p = curve.GetPoint(end);
          if (std::fabs(p.x) > mapSize / 2 + 0.01f || std::fabs(p.z) > mapSize / 2 + 0.01f)
            fault(name + (end == 0 ? ": starts" : ": ends") + " outside the map square");
        }
      const float length = curve.GetLength(10);
      // Written as a negated comparison so that a length that is not a number is a fault as well.
      if (!(length > 0.0f)) fault(name + ": length is not above 0");
      const float arc = ArcLength(curve);
      report.laneMetres += arc;
      for (int i = 0; i < 6; ++i) {
        // The six cached headings belong to t = 0, 0.2, 0.4, 0.6, 0.8 and 1. A curve that stands
        // still at one of them has no direction to compare with, which is also a fault.
        const Vec3 along = curve.GetVelocity(i / 5.0f);
        const Vec3 heading = curve.CachedDir[i] * Vec3::Forward();
        const float off = Vec3::Angle(heading, along);
        if (along.LengthSquared() < 1e-8f || off > 1.0f)
          fault(name + ": heading " + std::to_string(i) + " is " + std::to_string(off) + " degrees off its curve");
      }
      if (lane.WaitForClearIntersection && lane.DontWaitForThisLane) fault(name + ": both waits and never waits");
      if (road.IntersectionID < 0 && (lane.WaitForClearIntersection || lane.DontWaitForThisLane))
        fault(name + ": junction flags on an ordinary road");
      if (lane.JointLanes.empty()) fault(name + ": dead end (no successor)");
      for (const Data::JointLaneData& j : lane.JointLanes) {
        // Counted before the address is checked, so links that lead nowhere are in the total.
        ++report.successorLinks;
        if (j.RoadID < 0 || j.RoadID >= static_cast<int>(data.RoadData.size()) || j.LaneID < 0 ||
            j.LaneID >= static_cast<int>(data.RoadData[j.RoadID].Lanes.size())) {
          fault(name + ": successor " + Name(j.RoadID, j.LaneID) + " does not exist");
          // The address must not be used as an index below, and a broken link must not enter the
          // graph.
          continue;
        }
        const Data::Lane& to = data.RoadData[j.RoadID].Lanes[j.LaneID];
        if (to.Bezier) {
          // On a map of 1000, an end at x = 499.9 and a start at x = -499.9 are 0.2 m apart across
          // the edge and pass.
          const float gap = WrappedDelta(to.Bezier->GetPoint(0), curve.GetPoint(3), mapSize).Length();
          if (gap > 0.5f) fault(name + ": successor " + Name(j.RoadID, j.LaneID) + " starts " + std::to_string(gap) + " m away");
        }
        const int a = index[r][l], b = index[j.RoadID][j.LaneID];
        next[a].push_back(b);
        prev[b].push_back(a);
      }
      if (road.IntersectionID >= 0) {
        ++report.junctionLanes;
        report.waitLanes += lane.WaitForClearIntersection ? 1 : 0;
        report.dontWaitLanes += lane.DontWaitForThisLane ? 1 : 0;
        auto& group = junctions[road.IntersectionID];
        JunctionLane jl{static_cast<int>(r), static_cast<int>(l), {}, lane.WaitForClearIntersection,
                        lane.DontWaitForThisLane};
        // The first lane's start is the anchor for the whole junction. Each sample is placed at
        // its nearest repeat to it, so a junction on the seam stays in one piece: with size 1000
        // and the anchor at x = 495, a point at -497 becomes 503.
        const Vec3 ref = group.empty() ? curve.GetPoint(0) : group.front().path.front();
        // 17 points make 16 segments per lane, the polyline PathsCross works on.
        for (int i = 0; i <= 16; ++i) {
          const Vec3 p = curve.GetPosition(i / 16.0f, true);
          jl.path.push_back(ref + WrappedDelta(p, ref, mapSize));
        }
        group.push_back(std::move(jl));
      }
    }
  }
  if (!anyOrdinary && report.roads > 0) fault("no ordinary road: traffic has nowhere to spawn");
  report.junctions = static_cast<int>(junctions.size());

  // Junction flags: lanes whose paths cross must exclude each other, which the
  // waiting rule does only within one road and only when neither lane never
  // waits and at least one waits for a clear junction. Lanes that cross nothing never wait.
  for (const auto& [id, group] : junctions) {
    std::vector<bool> crosses(group.size(), false);
    for (size_t a = 0; a < group.size(); ++a)
      for (size_t b = a + 1; b < group.size(); ++b) {
        if (!PathsCross(group[a], group[b])) continue;
        ++report.crossingPairs;
        crosses[a] = crosses[b] = true;
        // Two waiting lanes on different roads still fail here, as do two lanes on one road when
        // neither waits.
        const bool excluded = group[a].road == group[b].road && !group[a].dontWait && !group[b].dontWait &&
                              (group[a].wait || group[b].wait);
        if (!excluded)
          fault("junction " + std::to_string(id) + ": " + Name(group[a].road, group[a].lane) + " and " +
                Name(group[b].road, group[b].lane) + " cross but may run together");
      }
    for (size_t a = 0; a < group.size(); ++a) {
      // A crossing lane was judged above, and one flagged never to wait is free to go.
      if (crosses[a] || group[a].dontWait) continue;
      // A lane without flags can still be held up by a waiting lane on its own road, so it counts
      // as having to wait even if its own flag is off.
      bool roadHasWaiters = false;
      for (const JunctionLane& o : group)
        roadHasWaiters |= o.road == group[a].road && o.wait && (&o != &group[a]);
      if (group[a].wait || roadHasWaiters)
        fault("junction " + std::to_string(id) + ": " + Name(group[a].road, group[a].lane) +
              " crosses nothing but has to wait");
    }
  }

  // Every lane reaches every other: one search forwards and one backwards from lane 0.
  if (!address.empty()) {
    // Depth-first search with its own stack, so a large map cannot exhaust the call stack. Lanes
    // are marked when pushed, so each is pushed at most once.
    auto reach = [&](const std::vector<std::vector<int>>& edges) {
      std::vector<bool> seen(address.size(), false);
      std::vector<int> stack{0};
      seen[0] = true;
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        for (int to : edges[at])
          if (!seen[to]) {
            seen[to] = true;
            stack.push_back(to);
          }
      }
      return seen;
    };
    // Forward holds the lanes that lane 0 can reach, backward those that can reach lane 0. A lane
    // in both can go to any other such lane by way of lane 0, so two searches cover all pairs.
    const std::vector<bool> forward = reach(next), backward = reach(prev);
    int unreachable = 0;
    for (size_t i = 0; i < address.size(); ++i) {
      if (forward[i] && backward[i]) continue;
      // Names the first five and then gives one total: 8 cut-off lanes make six fault lines. A
      // lane that fails both ways is listed as not reachable.
      if (++unreachable <= 5)
        fault(Name(address[i].first, address[i].second) + (forward[i] ? " cannot get back to" : " cannot be reached from") +
              " road " + std::to_string(address[0].first) + " lane 0");
    }
    if (unreachable > 5) fault(std::to_string(unreachable) + " lanes in all are not strongly connected");
  }

  report.cars = cars;
  if (cars > 0) {
    // For example 30000 m of lane and 300 cars give 100 m per car, which passes; the limits
    // themselves pass too.
    report.metresPerCar = report.laneMetres / static_cast<float>(cars);
    if (report.metresPerCar < kMinMetresPerCar || report.metresPerCar > kMaxMetresPerCar)
      fault("one car per " + std::to_string(report.metresPerCar) + " m of lane is outside 60-150 m");
  }
  return report;
}

int MapValidator::ValidateAllMaps() {
  int faults = 0;
  for (int id : {0, 1}) {
    const CityData city = CityGenerator::Generate(id);
    // A fresh world for each map. The lane records point into it, so it has to outlive the
    // Validate call.
    engine::World world;
    const auto data = MapTrafficBuilder::Build(world, city, nullptr);
    const MapValidationReport report = Validate(data, id, city.mapSize, city.trafficFill);
    std::printf("%s\n", report.Summary().c_str());
    std::printf("Map%d: %zu streets, %zu junction plates, %zu blocks, %zu buildings, %zu trees, %zu props, %zu lamps, "
                "%zu bridges\n",
                id, city.streets.size(), city.junctions.size(), city.blocks.size(), city.buildings.size(),
                city.trees.size(), city.props.size(), city.lamps.size(), city.bridges.size());
    for (const std::string& f : report.faults) std::printf("%s\n", f.c_str());
    faults += static_cast<int>(report.faults.size());
    // The navigation mesh of the drivable surface: paths from the spawn to random road points.
    const engine::Mesh drivable = MapGeometryBuilder::Drivable(city);
    engine::NavGeometry roads;
    roads.AddMesh(drivable.positions, drivable.indices);
    engine::NavBakeReport bake;
    const auto mesh = engine::NavMeshBuilder::Bake(roads, engine::NavBakeSettings{}, &bake);
    const RoadNetwork network(city);
    // Fixed seeds, 1 for Map0 and 2 for Map1, so a failing path can be looked at again on the next
    // run.
    engine::Random random(static_cast<uint64_t>(id) + 1);
    int complete = 0;
    const int asked = 40;
    // If the bake gave no mesh the loop does not run, complete stays 0 and all 40 paths count as
    // faults below.
    for (int k = 0; mesh && k < asked; ++k) {
      const Vec3 to = network.RandomPoint(random).position;
      engine::NavPath path;
      // A path that only gets part of the way is a miss, so the status is checked as well as the
      // result.
      if (mesh->CalculatePath(city.spawn.position, to, path) && path.status == engine::NavPathStatus::Complete) ++complete;
      else std::printf("Map%d: no navigation path from the spawn to (%.1f, %.1f)\n", id, to.x, to.z);
    }
    std::printf("Map%d: navigation mesh %d polygons, %d of %d paths from the spawn complete\n", id,
                mesh ? mesh->PolygonCount() : 0, complete, asked);
    // 37 complete paths out of 40 add 3 faults.
    faults += asked - complete;
  }
  std::printf(faults == 0 ? "Maps valid.\n" : "Maps have %d faults.\n", faults);
  std::fflush(stdout);
  return faults == 0 ? 0 : 1;
}

}  // namespace content
