// Drives the game's fill of dummy cars over each city's lane records for a few
// simulated minutes with the traffic movement rules: cars advance by metres
// turned into progress with the lane length (GetLength at accuracy 10), keep
// their gap, and enter a junction lane only when the junction entry rule
// (WaitForClearIntersection / DontWaitForThisLane) allows it. Checks that
// traffic never locks up, that no two cars are ever on junction lanes whose
// paths cross, that every successor taken exists and starts where its
// predecessor ended (modulo the map size at the edges), and that the lane
// lengths make the conversion sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapTrafficBuilder.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "traffic/LaneBezierHandler.h"

using engine::Vec3;
using Data = TrafficLaneManager;
using Blockage = Data::BlockageType;

namespace {

constexpr float kFullSpeed = 15.0f;  // m/s at speed factor 1
constexpr float kDistanceBetweenVehicles = 15.0f;

Vec3 WrappedDelta(const Vec3& a, const Vec3& b, float size) {
  Vec3 d = a - b;
  d.x -= size * std::round(d.x / size);
  d.z -= size * std::round(d.z / size);
  return d;
}

bool SegmentsCross(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  const float rx = b.x - a.x, rz = b.z - a.z, sx = d.x - c.x, sz = d.z - c.z;
  const float den = rx * sz - rz * sx;
  if (std::fabs(den) < 1e-9f) return false;
  const float t = ((c.x - a.x) * sz - (c.z - a.z) * sx) / den;
  const float u = ((c.x - a.x) * rz - (c.z - a.z) * rx) / den;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Do two junction lanes' paths cross (away from a start or end they share)?
bool PathsCross(LaneBezierHandler& a, LaneBezierHandler& b) {
  const bool sameStart = Vec3::Distance(a.GetPoint(0), b.GetPoint(0)) < 0.5f;
  const bool sameEnd = Vec3::Distance(a.GetPoint(3), b.GetPoint(3)) < 0.5f;
  constexpr int kSamples = 32;
  for (int i = 0; i < kSamples; ++i) {
    const Vec3 a0 = a.GetPosition(i / float(kSamples), true), a1 = a.GetPosition((i + 1) / float(kSamples), true);
    for (int k = 0; k < kSamples; ++k) {
      const Vec3 b0 = b.GetPosition(k / float(kSamples), true), b1 = b.GetPosition((k + 1) / float(kSamples), true);
      if (!SegmentsCross(a0, a1, b0, b1)) continue;
      if (sameStart && (Vec3::Distance(a0, a.GetPoint(0)) < 3.0f || Vec3::Distance(a1, a.GetPoint(0)) < 3.0f)) continue;
      if (sameEnd && (Vec3::Distance(a0, a.GetPoint(3)) < 3.0f || Vec3::Distance(a1, a.GetPoint(3)) < 3.0f)) continue;
      return true;
    }
  }
  return false;
}

// The movement rules over one map's records, for cars that are always on the
// road in detail level 1 (no player, no mission vehicle).
class TrafficSim {
 public:
  TrafficSim(Data::MapTrafficData& data, float mapSize) : d_(data), mapSize_(mapSize) {}

  Data::Lane& GetLane(const Data::JointLaneData& j) { return d_.RoadData[j.RoadID].Lanes[j.LaneID]; }
  float Length(Data::Lane& lane) { return lane.Bezier->GetLength(10); }
  float Gap(Data::Lane& lane) { return kDistanceBetweenVehicles / Length(lane); }

  Blockage IsVehicleInProgress(Data::Lane& lane, float minProgress, int mode, float multiplier) {
    const float s = minProgress + 0.001f, D = Gap(lane) * multiplier, e = s + D;
    for (const auto& r : lane.ActiveAIVehicles)
      if (r.VehicleProgress >= s && r.VehicleProgress <= e)
        return r.LastBlockageReason == Blockage::Player ? Blockage::Player : Blockage::AI;
    if (mode > 1) return Blockage::None;
    if (s >= 1.0f - D && lane.JointLaneCount >= 1)
      for (const auto& j : lane.JointLanes) {
        Data::Lane& next = GetLane(j);
        for (const auto& r : next.ActiveAIVehicles)
          if (r.VehicleProgress <= Gap(next) * 0.5f)
            return r.LastBlockageReason == Blockage::Player ? Blockage::Player : Blockage::AI;
      }
    return Blockage::None;  // no player or mission vehicle in this simulation
  }

  // The road-change form, exactly as the movement step asks it.
  bool CanJoinLane(Data::Lane& newLane) {
    Data::Road& road = d_.RoadData[newLane.RoadID];
    if (road.RoadClosed) return false;
    if (road.IntersectionID < 0) return IsVehicleInProgress(newLane, 0.0f, 0, 1.0f) == Blockage::None;
    if (newLane.WaitForClearIntersection) {
      for (auto& other : road.Lanes)
        if (&other != &newLane && !other.DontWaitForThisLane && other.TotalActiveAIVehicles > 0) return false;
      return true;
    }
    if (newLane.DontWaitForThisLane) return true;
    for (auto& other : road.Lanes)
      if (other.WaitForClearIntersection && other.TotalActiveAIVehicles > 0) return false;
    return true;
  }

  // Spawning as at level entry: a random ordinary lane, a random progress with
  // a free gap either side. Returns false when the spot was refused.
  // Lanes that start within 100 m of the player (at `player`) take no car.
  bool TrySpawn(engine::Random& rng, const Vec3& player) {
    const int r = rng.Range(0, d_.RoadCount);
    Data::Road& road = d_.RoadData[r];
    if (road.IntersectionID >= 0) return false;
    Data::Lane& lane = road.Lanes[rng.Range(0, road.LaneCount)];
    const float p = rng.Value();
    if (IsVehicleInProgress(lane, p - Gap(lane), 0, 2.0f) != Blockage::None) return false;
    if (Vec3::Distance(lane.Bezier->GetPoint(0), player) < 100.0f) return false;
    lane.ActiveAIVehicles.emplace_back(cars_, p, 1.0f);
    ++lane.TotalActiveAIVehicles;
    ++cars_;
    return true;
  }

  struct Move {
    Data::Lane* from;
    Data::Lane* to;
  };

  // One frame for every road; the lane changes made are returned.
  std::vector<Move> Step(float dt, engine::Random& rng) {
    std::vector<Move> moves;
    for (int ri = 0; ri < d_.RoadCount; ++ri) {
      Data::Road& road = d_.RoadData[ri];
      for (int li = 0; li < road.LaneCount; ++li) {
        Data::Lane& lane = road.Lanes[li];
        const float length = Length(lane);
        for (int k = static_cast<int>(lane.ActiveAIVehicles.size()) - 1; k >= 0; --k) {
          auto& rec = lane.ActiveAIVehicles[k];
          if (rec.CalculationMode == 4) rec.CalculationMode = 1;
          const int mode = rec.CalculationMode;
          if (rec.TimeUntilNextProgressCheck <= 0.0f) {
            const Blockage b = IsVehicleInProgress(lane, rec.VehicleProgress, mode, 1.0f);
            if (b == Blockage::None && rec.VehicleProgress < 1.0f) {
              if (rec.VehicleSpeed < 1.0f) rec.VehicleSpeed += dt;
            } else if (rec.VehicleProgress < 1.0f) {
              if (rec.VehicleSpeed > 0.0f) rec.VehicleSpeed -= dt;
              else if (rec.VehicleSpeed < 0.0f) rec.VehicleSpeed = 0.0f;
            }
            rec.LastBlockageReason = b;
          }
          rec.VehicleProgress += rec.VehicleSpeed / length * dt * kFullSpeed;
          bool moved = false;
          if (rec.VehicleProgress >= 1.0f) {
            rec.VehicleProgress = 1.0f;
            if (lane.JointLaneCount >= 1) {
              bool all = true;
              for (const auto& j : lane.JointLanes) all = all && CanJoinLane(GetLane(j));
              if (!all) {
                rec.VehicleSpeed = 0.0f;
              } else {
                const auto& j = lane.JointLanes[rng.Range(0, lane.JointLaneCount)];
                Data::Lane& next = GetLane(j);
                Data::AIVehicleLaneData fresh(rec.VehicleID, 0.0f, rec.VehicleSpeed);
                next.ActiveAIVehicles.push_back(fresh);
                ++next.TotalActiveAIVehicles;
                moves.push_back({&lane, &next});
                moved = true;
              }
            } else {
              rec.VehicleSpeed = 0.0f;
              rec.TimeUntilNextProgressCheck = 10.0f;
              ++deadEndStops_;
            }
          }
          if (moved) {
            // `next` may be this very lane's road; erase by index after the push.
            lane.ActiveAIVehicles.erase(lane.ActiveAIVehicles.begin() + k);
            --lane.TotalActiveAIVehicles;
            continue;
          }
          rec.TimeUntilNextProgressCheck -= dt;
          rec.TimeUntilNextDistanceCheck -= dt;
          rec.TimeUntilHornCanBeUsedAgain -= dt;
        }
      }
    }
    return moves;
  }

  int cars() const { return cars_; }
  int deadEndStops() const { return deadEndStops_; }
  float mapSize() const { return mapSize_; }

 private:
  Data::MapTrafficData& d_;
  float mapSize_;
  int cars_ = 0;
  int deadEndStops_ = 0;
};

}  // namespace

class TrafficOnBothMaps : public ::testing::TestWithParam<int> {};

TEST_P(TrafficOnBothMaps, FillDrivesWithoutLockUpOrCrossingCarsAndFollowsItsSuccessors) {
  const int mapId = GetParam();
  const content::CityData city = content::CityGenerator::Generate(mapId);
  engine::World world;
  Data::MapTrafficData data = content::MapTrafficBuilder::Build(world, city, nullptr);
  TrafficSim sim(data, city.mapSize);

  // Lane lengths as traffic measures them turn metres into progress soundly:
  // positive, and within the sampled measure's 10% shortfall of the arc.
  for (auto& road : data.RoadData)
    for (auto& lane : road.Lanes) {
      const float length = lane.Bezier->GetLength(10);
      float arc = 0.0f;
      for (int i = 0; i < 64; ++i)
        arc += Vec3::Distance(lane.Bezier->GetPosition(i / 64.0f, true), lane.Bezier->GetPosition((i + 1) / 64.0f, true));
      ASSERT_TRUE(std::isfinite(length) && length > 1.0f) << "road " << lane.RoadID;
      EXPECT_GT(length, arc * 0.85f);
      EXPECT_LT(length, arc * 1.001f);
    }

  // Crossing pairs of each junction, measured from the curves themselves.
  struct Pair {
    Data::Lane* a;
    Data::Lane* b;
  };
  std::vector<Pair> crossing;
  for (auto& road : data.RoadData) {
    if (road.IntersectionID < 0) continue;
    for (int a = 0; a < road.LaneCount; ++a)
      for (int b = a + 1; b < road.LaneCount; ++b)
        if (PathsCross(*road.Lanes[a].Bezier, *road.Lanes[b].Bezier)) crossing.push_back({&road.Lanes[a], &road.Lanes[b]});
  }
  ASSERT_FALSE(crossing.empty());

  engine::Random rng(0xC0FFEE + mapId);
  // The level-entry fill with the bike at the free-ride spawn.
  int attempts = 0;
  while (attempts < 20000 && sim.cars() < city.trafficFill) {
    ++attempts;
    sim.TrySpawn(rng, city.spawn.position);
  }
  ASSERT_EQ(sim.cars(), city.trafficFill) << "after " << attempts << " attempts";

  const float dt = 0.05f;
  const int steps = 4000;  // 200 simulated seconds
  std::vector<int> lastMoveStep(sim.cars(), 0);
  std::vector<float> lastProgress(sim.cars(), -1.0f);
  int longestStill = 0;  // steps, the longest any car stood anywhere in the run
  int edgeCrossings = 0;  // lane changes that jump to the far side of the map
  int laneChanges = 0, laneChangesLate = 0, crossingViolations = 0, badSuccessors = 0;
  for (int step = 1; step <= steps; ++step) {
    const auto moves = sim.Step(dt, rng);
    laneChanges += static_cast<int>(moves.size());
    if (step > steps * 3 / 4) laneChangesLate += static_cast<int>(moves.size());
    for (const auto& m : moves) {
      // The successor starts where the lane ended, the short way round the map.
      const Vec3 end = m.from->Bezier->GetPoint(3), start = m.to->Bezier->GetPoint(0);
      const Vec3 d = WrappedDelta(start, end, city.mapSize);
      const Vec3 raw = start - end;
      const bool wholeMaps = std::fabs(raw.x - d.x - city.mapSize * std::round((raw.x - d.x) / city.mapSize)) < 0.01f &&
                             std::fabs(raw.z - d.z - city.mapSize * std::round((raw.z - d.z) / city.mapSize)) < 0.01f;
      if (std::sqrt(d.x * d.x + d.z * d.z) > 0.5f || !wholeMaps) ++badSuccessors;
      if (std::fabs(raw.x) > city.mapSize / 2 || std::fabs(raw.z) > city.mapSize / 2) ++edgeCrossings;
      for (float c : {start.x, start.z})
        if (c < -city.mapSize / 2 - 0.01f || c > city.mapSize / 2 + 0.01f) ++badSuccessors;
    }
    for (const Pair& p : crossing)
      if (p.a->TotalActiveAIVehicles > 0 && p.b->TotalActiveAIVehicles > 0) ++crossingViolations;
    int total = 0;
    for (auto& road : data.RoadData)
      for (auto& lane : road.Lanes) {
        ASSERT_EQ(lane.TotalActiveAIVehicles, static_cast<int>(lane.ActiveAIVehicles.size()));
        for (const auto& r : lane.ActiveAIVehicles) {
          ++total;
          if (r.VehicleProgress != lastProgress[r.VehicleID]) lastMoveStep[r.VehicleID] = step;
          longestStill = std::max(longestStill, step - lastMoveStep[r.VehicleID]);
          lastProgress[r.VehicleID] = r.VehicleProgress;
        }
      }
    ASSERT_EQ(total, sim.cars()) << "a car was lost or duplicated at step " << step;
  }
  std::printf("Map%d: %d cars in %d spawn attempts, %d lane changes (%d in the last quarter), longest still %.1f s, %d edge crossings, %zu crossing pairs\n",
              mapId, sim.cars(), attempts, laneChanges, laneChangesLate, longestStill * dt, edgeCrossings, crossing.size());
  EXPECT_EQ(badSuccessors, 0);
  EXPECT_GT(edgeCrossings, 0) << "no car crossed an edge of the map";
  EXPECT_EQ(crossingViolations, 0);
  EXPECT_EQ(sim.deadEndStops(), 0);
  // No lock-up: in the last quarter every car still changes lanes about as
  // often as free driving at 15 m/s over lanes of up to 150 m would.
  EXPECT_GT(laneChangesLate, sim.cars() * 2);
  EXPECT_LT(longestStill * dt, 30.0f);
}

INSTANTIATE_TEST_SUITE_P(Cities, TrafficOnBothMaps, ::testing::Values(0, 1));
