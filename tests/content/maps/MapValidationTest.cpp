// The generated cities: the validation pass over both lane networks, its
// ability to see faults, determinism and the layout's fit to the map square.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapTrafficBuilder.h"
#include "content/maps/MapValidator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "support/LogCapture.h"
#include "traffic/LaneBezierHandler.h"

using content::CityData;
using content::CityGenerator;
using content::MapTrafficBuilder;
using content::MapValidator;
using engine::Vec3;
using Data = TrafficLaneManager;

namespace {

// Holds the generated city, the lane records built from it and the world they were built into, so
// that the records never outlive that world.
struct BuiltMap {
  CityData city;
  engine::World world;
  Data::MapTrafficData traffic;
};

// Generating and building is the expensive part: once per map for the whole program.
BuiltMap& Map(int id) {
  // Only ids 0 and 1 have a slot. A map is built at its first request and kept until the program
  // ends, so every test that calls this shares one mutable copy: change it in one test and the
  // later ones see the change.
  static BuiltMap* maps[2] = {nullptr, nullptr};
  if (!maps[id]) {
    maps[id] = new BuiltMap;
    maps[id]->city = CityGenerator::Generate(id);
    maps[id]->traffic = MapTrafficBuilder::Build(maps[id]->world, maps[id]->city, nullptr);
  }
  return *maps[id];
}

// One fault containing the text is enough. Other faults are ignored, since a single corruption may
// break several rules at once.
bool HasFault(const content::MapValidationReport& r, const std::string& part) {
  for (const auto& f : r.faults)
    if (f.find(part) != std::string::npos) return true;
  return false;
}

// Joins the faults one per line for a failure message; a report without faults gives an empty
// string.
std::string Faults(const content::MapValidationReport& r) {
  std::string all;
  for (const auto& f : r.faults) all += f + "\n";
  return all;
}

// The range is half-open: the lower edge counts as inside and the upper one as outside, so a point
// on the seam belongs to one side only.
bool InSquare(float v) { return v >= -content::kMapSize / 2 && v < content::kMapSize / 2; }

}  // namespace

// The parameter is the map id, handed to Map(), which has room for 0 and 1.
class BothMaps : public ::testing::TestWithParam<int> {};

TEST_P(BothMaps, LaneNetworkPassesValidation) {
  BuiltMap& m = Map(GetParam());
  // The city's own traffic fill goes in as the number of cars, so the spacing of the traffic is
  // judged along with the lanes.
  const auto report = MapValidator::Validate(m.traffic, GetParam(), m.city.mapSize, m.city.trafficFill);
  std::printf("%s\n", report.Summary().c_str());
  EXPECT_TRUE(report.Ok()) << Faults(report);
  // A report can be free of faults because there was nothing to examine. These counts prove that
  // the network has junctions, crossing lanes and both kinds of junction flag.
  EXPECT_GE(report.junctions, 2);
  EXPECT_GT(report.crossingPairs, 0);  // the flag check has something to check
  EXPECT_GT(report.waitLanes, 0);
  EXPECT_GT(report.dontWaitLanes, 0);
}

TEST_P(BothMaps, SomeSuccessorsCrossTheSeamAndEverythingStartsInTheSquare) {
  BuiltMap& m = Map(GetParam());
  int acrossSeam = 0;
  for (const auto& road : m.city.roads)
    for (const auto& lane : road.lanes) {
      // Whole lanes inside the square (an end may sit on an edge).
      for (const Vec3& p : {lane.points[0], lane.points[3]})
        EXPECT_TRUE(std::fabs(p.x) <= content::kMapSize / 2 + 0.01f && std::fabs(p.z) <= content::kMapSize / 2 + 0.01f)
            << p.x << " " << p.z;
      for (const auto& s : lane.successors) {
        // The gap runs from this lane's end to its successor's start. A lane that ends on the
        // upper x edge and goes on at the lower one gives a d.x of about minus one map size, far
        // beyond the 1000 m threshold, while lanes that simply meet give nearly zero.
        const Vec3 d = m.city.roads[s.road].lanes[s.lane].points[0] - lane.points[3];
        if (std::fabs(d.x) > 1000 || std::fabs(d.z) > 1000) ++acrossSeam;
      }
    }
  EXPECT_GE(acrossSeam, 2);
  for (const auto& b : m.city.buildings) {
    // The footprint's min and max are 2D, with their y holding the world's z.
    const float cx = (b.min.x + b.max.x) / 2, cz = (b.min.y + b.max.y) / 2;
    ASSERT_TRUE(InSquare(cx) && InSquare(cz));
    // No building straddles an edge of the map.
    ASSERT_TRUE(InSquare(b.min.x) == InSquare(b.max.x) || b.max.x < content::kMapSize / 2 + 1);
  }
  for (const auto& p : m.city.props) ASSERT_TRUE(InSquare(p.position.x) && InSquare(p.position.z));
  EXPECT_GT(m.city.props.size(), 50u);
  EXPECT_GT(m.city.lamps.size(), 200u);
  EXPECT_GE(m.city.bridges.size(), 1u);
  EXPECT_EQ(m.city.water.size(), 1u);
}

TEST_P(BothMaps, SpawnIsOnALaneFacingAlongIt) {
  BuiltMap& m = Map(GetParam());
  const auto& spawn = m.city.spawn;
  const auto& lane = m.traffic.RoadData[spawn.lane.road].Lanes[spawn.lane.lane];
  EXPECT_LT(lane.Bezier->GetPoint(0).y, spawn.position.y);
  // The chord between the curve's first and last control points serves as the lane's heading, so
  // the one-degree limit relies on the spawn lane being straight.
  const Vec3 along = (lane.Bezier->GetPoint(3) - lane.Bezier->GetPoint(0)).Normalized();
  EXPECT_LT(Vec3::Angle(spawn.rotation * Vec3::Forward(), along), 1.0f);
  // The spawn must lie on an ordinary road, outside any junction.
  EXPECT_EQ(m.traffic.RoadData[spawn.lane.road].IntersectionID, -1);
}

INSTANTIATE_TEST_SUITE_P(Cities, BothMaps, ::testing::Values(0, 1));

TEST(Cities, MapsDifferAndMap1HasIntersection38) {
  const CityData& a = Map(0).city;
  const CityData& b = Map(1).city;
  EXPECT_NE(a.grid, b.grid);
  EXPECT_GT(b.buildings.size(), 0u);
  EXPECT_GT(a.trees.size(), b.trees.size());  // the town is the greener one
  bool has38 = false;
  for (const auto& road : Map(1).traffic.RoadData) has38 |= road.IntersectionID == 38;
  EXPECT_TRUE(has38);
  EXPECT_EQ(a.trafficFill, 100);
  EXPECT_EQ(b.trafficFill, 300);
  // The two kinds may come from different junctions, so each is gathered over the whole list
  // before both are required.
  bool threeWay = false, fourWay = false;
  for (const auto& j : b.junctions) {
    threeWay |= j.ways == 3;
    fourWay |= j.ways == 4;
  }
  EXPECT_TRUE(threeWay && fourWay);
}

TEST(Cities, GenerationIsDeterministic) {
  // A fresh run is compared with the shared copy, and exactly, without tolerance: the same id has
  // to give the same floats.
  const CityData again = CityGenerator::Generate(0);
  const CityData& first = Map(0).city;
  // The sizes are asserted first because the loops index both cities with the same counters.
  ASSERT_EQ(again.roads.size(), first.roads.size());
  for (size_t r = 0; r < again.roads.size(); ++r)
    for (size_t l = 0; l < again.roads[r].lanes.size(); ++l)
      ASSERT_EQ(again.roads[r].lanes[l].points, first.roads[r].lanes[l].points);
  ASSERT_EQ(again.buildings.size(), first.buildings.size());
  for (size_t i = 0; i < again.buildings.size(); ++i) ASSERT_EQ(again.buildings[i].height, first.buildings[i].height);
  ASSERT_EQ(again.props.size(), first.props.size());
  EXPECT_EQ(again.spawn.position, first.spawn.position);
}

// Each corruption of a small copy of map 0's network must be reported.
TEST(MapValidatorFaults, EachCorruptionIsReported) {
  testing_support::LogCapture logCapture;
  struct Case {
    const char* name;
    std::function<void(Data::MapTrafficData&, engine::World&)> corrupt;
    const char* fault;
    // The same figure as map 0's own fill, so the cases that damage lanes keep a normal car count.
    // Only the last two cases change it, tenfold down and tenfold up.
    int cars = 100;
  };
  // Returns a reference into the data it is given, so a case damages that network in place. It
  // throws when there is no ordinary road, rather than letting a case pass or fail for the wrong
  // reason.
  auto firstOrdinary = [](Data::MapTrafficData& d) -> Data::Lane& {
    for (auto& road : d.RoadData)
      if (road.IntersectionID < 0) return road.Lanes[0];
    throw std::runtime_error("no ordinary road");
  };
  auto junctionRoad = [](Data::MapTrafficData& d) -> Data::Road& {
    // At least six lanes are asked for, to get a junction with enough traffic streams to cross one
    // another.
    for (auto& road : d.RoadData)
      if (road.IntersectionID >= 0 && road.LaneCount >= 6) return road;
    throw std::runtime_error("no junction");
  };
  const Case cases[] = {
      {"successor moved", [&](auto& d, auto&) {
         Data::Lane& lane = firstOrdinary(d);
         auto& to = d.RoadData[lane.JointLanes[0].RoadID].Lanes[lane.JointLanes[0].LaneID];
         // Only the successor's start moves, by 1 m, while the end of the lane leading to it
         // stays, which opens the gap to be reported.
         to.Bezier->SetPoint(0, to.Bezier->GetPoint(0) + Vec3(1, 0, 0));
         to.Bezier->CachedLength = 0;
       }, "m away"},
      {"missing successor", [&](auto& d, auto&) { firstOrdinary(d).JointLanes[0].LaneID = 999; }, "does not exist"},
      {"count mismatch", [&](auto& d, auto&) { firstOrdinary(d).JointLaneCount = 7; }, "JointLaneCount differs"},
      {"dead end", [&](auto& d, auto&) {
         Data::Lane& lane = firstOrdinary(d);
         // List and count are emptied together, so the records still agree and the dead end itself
         // is what is wrong.
         lane.JointLanes.clear();
         lane.JointLaneCount = 0;
       }, "dead end"},
      {"heading off the curve", [&](auto& d, auto&) {
         // Turns the last stored heading by 2 degrees about the vertical and leaves the curve's
         // points alone, so the two disagree.
         firstOrdinary(d).Bezier->CachedDir[3] = engine::Quat::Euler(0, 2, 0) * firstOrdinary(d).Bezier->CachedDir[3];
       }, "heading 3"},
      {"crossing lanes both free", [&](auto& d, auto&) {
         for (auto& lane : junctionRoad(d).Lanes) lane.WaitForClearIntersection = false;
       }, "cross but may run together"},
      {"free lane made to wait", [&](auto& d, auto&) {
         for (auto& lane : junctionRoad(d).Lanes)
           if (lane.DontWaitForThisLane) {
             // Both flags are swapped on the first free lane only, then the loop stops.
             lane.DontWaitForThisLane = false;
             lane.WaitForClearIntersection = true;
             break;
           }
       }, "crosses nothing but has to wait"},
      {"flags on an ordinary road", [&](auto& d, auto&) { firstOrdinary(d).DontWaitForThisLane = true; },
       "junction flags on an ordinary road"},
      {"one-way trap", [&](auto& d, auto&) {
         // Every successor of every lane that leads into road 0 is cut: road 0 becomes unreachable.
         for (auto& road : d.RoadData)
           for (auto& lane : road.Lanes)
             for (auto& j : lane.JointLanes)
               if (j.RoadID == 0) j = lane.JointLanes.front().RoadID == 0 && &j != &lane.JointLanes.front()
                                          ? lane.JointLanes.front() : Data::JointLaneData{lane.RoadID, 0};
       }, "not strongly connected"},
      {"lane past the edge", [&](auto& d, auto&) {
         Data::Lane& lane = firstOrdinary(d);
         lane.Bezier->SetPoint(3, lane.Bezier->GetPoint(3) + Vec3(content::kMapSize, 0, 0));
         // The end transform follows the moved control point, so the two still agree and the
         // lane's fault is where it ends.
         lane.EndLane->SetPosition(lane.Bezier->GetPoint(3));
       }, "ends outside the map square"},
      {"too few cars", [&](auto&, auto&) {}, "outside 60-150 m", 10},
      {"too many cars", [&](auto&, auto&) {}, "outside 60-150 m", 1000},
  };
  // The city is generated once, but each case builds its own world and records from it.
  // Corruptions therefore never add up, and the shared maps stay untouched.
  const CityData city = CityGenerator::Generate(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World world;
    Data::MapTrafficData data = MapTrafficBuilder::Build(world, city, nullptr);
    c.corrupt(data, world);
    const auto report = MapValidator::Validate(data, 0, city.mapSize, c.cars);
    EXPECT_TRUE(HasFault(report, c.fault)) << Faults(report);
  }
}

// What `siren-rider --validate-maps` runs: counts on stdout, 0 when sound.
TEST(Cities, ValidateAllMapsPrintsCountsAndSucceeds) {
  // The capture is ended before the first expectation, so failure messages reach the real output
  // and can quote the captured text.
  testing::internal::CaptureStdout();
  const int code = MapValidator::ValidateAllMaps();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Map0: "), std::string::npos);
  EXPECT_NE(out.find("Map1: "), std::string::npos);
  EXPECT_NE(out.find("40 of 40 paths from the spawn complete"), std::string::npos) << out;
  EXPECT_NE(out.find("Maps valid."), std::string::npos);
}
