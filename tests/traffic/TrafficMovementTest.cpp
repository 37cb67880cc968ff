// The movement step on small lane fixtures: queues behind cars and behind the
// player, the horn, lane ends and successors, junction entry, closed roads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "traffic/TrafficFixture.h"

namespace traffic_testing {
namespace {

class TrafficMovement : public TrafficFixture {};

// Distance in metres between two cars on one straight lane of length `length`.
float Gap(Manager::AIVehicleLaneData& front, Manager::AIVehicleLaneData& back, float length) {
  return (front.VehicleProgress - back.VehicleProgress) * length;
}

TEST_F(TrafficMovement, CarsQueueBehindEachOtherAtADeadEndWithTheGapNearOrFar) {
  // Far from the player (parked detail level) and beside the lane (near levels).
  for (const Vec3& playerAt : {Vec3(5000, 0, 5000), Vec3(20, 0, 250)}) {
    SCOPED_TRACE(playerAt.x);
    traffic->DespawnAllTraffic();
    Map().RoadData.clear();
    const int road = AddRoad();
    AddLane(road, {0, 0, 0}, {0, 0, 300});
    Activate();
    PlacePlayer(playerAt);
    const int a = Spawn(road, 0, 0.5f), b = Spawn(road, 0, 0.3f), c = Spawn(road, 0, 0.1f);
    StepSeconds(40);
    auto *ra = RecordOf(a), *rb = RecordOf(b), *rc = RecordOf(c);
    ASSERT_TRUE(ra && rb && rc);
    EXPECT_EQ(ra->VehicleProgress, 1.0f);
    for (auto* r : {ra, rb, rc}) EXPECT_LE(r->VehicleSpeed, 0.0f);
    // Braking takes a second at most, so a car stops between half the gap and the gap behind.
    for (auto [front, back] : {std::pair{ra, rb}, std::pair{rb, rc}}) {
      EXPECT_GE(Gap(*front, *back, 300), 0.5f * traffic->DistanceBetweenVehicles - 0.5f);
      EXPECT_LE(Gap(*front, *back, 300), traffic->DistanceBetweenVehicles + 0.5f);
      EXPECT_EQ(back->LastBlockageReason, Blockage::AI);
    }
  }
}

TEST_F(TrafficMovement, ACarStopsBeforeThePlayerAndHonksEveryOneToFiveSecondsAsDoesTheQueue) {
  const int road = AddRoad();
  AddLane(road, {0, 0, 0}, {0, 0, 300});
  Activate();
  PlacePlayer({0.5f, 0, 180});
  const int a = Spawn(road, 0, 0.2f), b = Spawn(road, 0, 0.05f);
  std::vector<double> honks;
  float lastCooldown = 0.0f;
  for (int frame = 0; frame < 60 * 40; ++frame) {
    Step();
    const float cooldown = RecordOf(a)->TimeUntilHornCanBeUsedAgain;
    if (cooldown > lastCooldown + 0.5f) honks.push_back(world().time().time);
    lastCooldown = cooldown;
  }
  auto* ra = RecordOf(a);
  auto* rb = RecordOf(b);
  EXPECT_LE(ra->VehicleSpeed, 0.0f);
  EXPECT_EQ(ra->LastBlockageReason, Blockage::Player);
  EXPECT_EQ(ra->CalculationMode, 0);
  const float toPlayer = 180.0f - ra->VehicleProgress * 300.0f;
  EXPECT_GT(toPlayer, 0.0f);
  EXPECT_LE(toPlayer, traffic->DistanceBetweenVehicles + 0.5f);
  // The car behind waits for a car that waits for the player: the player holds it up too.
  EXPECT_EQ(rb->LastBlockageReason, Blockage::Player);
  ASSERT_GE(honks.size(), 4u);
  for (size_t i = 1; i < honks.size(); ++i) {
    EXPECT_GE(honks[i] - honks[i - 1], 1.0 - 1e-3);
    EXPECT_LE(honks[i] - honks[i - 1], 5.0 + 2.0 / 60.0);
  }
  EXPECT_EQ(traffic->GetTrafficSummary().stuck, 0);

  // The player rides off: the queue drives on.
  PlacePlayer({60, 0, 180});
  StepSeconds(3);
  EXPECT_GT(RecordOf(a)->VehicleSpeed, 0.5f);
  EXPECT_GT(RecordOf(b)->VehicleSpeed, 0.5f);
}

TEST_F(TrafficMovement, TheStretchTestSeesThePlayerOnlyNearTheMissionVehicleAndCarsOnSuccessorsInTheTwoNearLevels) {
  const int road = AddRoad();
  AddLane(road, {0, 0, 0}, {0, 0, 100});
  AddLane(road, {0, 0, 100}, {0, 0, 200});
  Link(road, 0, road, 1);
  Activate();
  Manager::Lane& first = LaneAt(road, 0);
  // The player 5 m into the stretch of a car at 40 m.
  PlacePlayer({0.3f, 0, 50});
  for (int mode = 0; mode <= 3; ++mode)
    EXPECT_EQ(traffic->IsVehicleInProgress(first, 0.4f, mode, 1.0f), mode == 0 ? Blockage::Player : Blockage::None)
        << mode;
  // Beside the lane (past its half-width) the player blocks nothing.
  PlacePlayer({2.5f, 0, 50});
  EXPECT_EQ(traffic->IsVehicleInProgress(first, 0.4f, 0, 1.0f), Blockage::None);

  // The mission vehicle is a solid body among the traffic: the cars whose
  // bodies are solid too (the two nearest levels) see it in their stretch.
  PlacePlayer({5000, 0, 5000});
  engine::GameObject* suspect = world().CreateObject("Suspect");
  auto placeSuspect = [&](const Vec3& at) {
    suspect->transform().SetPosition(at);
    traffic->CachedActiveAIPosition = at;
  };
  traffic->SetActiveAIVehicle(&suspect->transform());
  placeSuspect({0.3f, 0, 50});
  for (int mode = 0; mode <= 3; ++mode)
    EXPECT_EQ(traffic->IsVehicleInProgress(first, 0.4f, mode, 1.0f), mode <= 1 ? Blockage::Player : Blockage::None)
        << mode;
  // Each of the two is taken whole: the player ahead but beside the lane and
  // the suspect in the lane but behind the stretch block nothing together.
  PlacePlayer({2.5f, 0, 50});
  placeSuspect({0, 0, 30});
  EXPECT_EQ(traffic->IsVehicleInProgress(first, 0.4f, 0, 1.0f), Blockage::None);
  traffic->SetActiveAIVehicle(nullptr);

  // A car 5 m into the next lane, seen by a car 10 m before the end of this one.
  PlacePlayer({5000, 0, 5000});
  Spawn(road, 1, 0.05f);
  for (int mode = 0; mode <= 3; ++mode)
    EXPECT_EQ(traffic->IsVehicleInProgress(first, 0.9f, mode, 1.0f), mode <= 1 ? Blockage::AI : Blockage::None)
        << mode;
  // A car that has just entered (progress exactly 0) is not in its own lane's stretch.
  LaneAt(road, 1).ActiveAIVehicles[0].VehicleProgress = 0.0f;
  EXPECT_EQ(traffic->IsVehicleInProgress(LaneAt(road, 1), 0.0f, 3, 1.0f), Blockage::None);
  // A car waiting for the player passes that on.
  LaneAt(road, 1).ActiveAIVehicles[0].LastBlockageReason = Blockage::Player;
  EXPECT_EQ(traffic->IsVehicleInProgress(first, 0.9f, 1, 1.0f), Blockage::Player);
}

TEST_F(TrafficMovement, AtALaneEndACarMovesOnOnlyWhenEverySuccessorAcceptsAndTakesARandomOne) {
  const int road = AddRoad();
  AddLane(road, {0, 0, 0}, {0, 0, 100});
  AddLane(road, {0, 0, 100}, {0, 0, 300});
  AddLane(road, {0, 0, 100}, {-50, 0, 250});
  Link(road, 0, road, 1);
  Link(road, 0, road, 2);
  Activate();
  PlacePlayer({300, 0, 0});
  // Successor 2 holds a car in its first gap (kept still there), so the car at the end of lane 0 waits.
  const int blocker = Spawn(road, 2, 0.03f);
  const int car = Spawn(road, 0, 0.8f);
  auto holdBlocker = [&] {
    RecordOf(blocker)->VehicleSpeed = 0.0f;
    RecordOf(blocker)->VehicleProgress = 0.03f;
  };
  for (int i = 0; i < 300; ++i) {
    holdBlocker();
    Step();
  }
  int roadOf = -1, laneOf = -1;
  auto* rec = RecordOf(car, &roadOf, &laneOf);
  EXPECT_EQ(laneOf, 0);
  EXPECT_EQ(rec->VehicleProgress, 1.0f);
  EXPECT_EQ(rec->VehicleSpeed, 0.0f);

  // Freed, it moves into one of the two: progress 0, its speed kept, not yet classified.
  RecordOf(blocker)->VehicleProgress = 0.5f;
  Map().RoadData[road].Lanes[2].ActiveAIVehicles[0].VehicleSpeed = 0.0f;
  ASSERT_TRUE(StepUntil([&] { return RecordOf(car, &roadOf, &laneOf) && laneOf != 0; }, 200));
  rec = RecordOf(car);
  EXPECT_NEAR(rec->VehicleProgress, 0.0f, 0.05f);
  EXPECT_EQ(LaneAt(road, 0).TotalActiveAIVehicles, 0);
  EXPECT_EQ(LaneAt(road, laneOf).TotalActiveAIVehicles, static_cast<int>(LaneAt(road, laneOf).ActiveAIVehicles.size()));

  // Over many trials both successors are taken.
  std::set<int> taken;
  for (int trial = 0; trial < 40 && taken.size() < 2; ++trial) {
    traffic->DespawnAllTraffic();
    const int id = Spawn(road, 0, 0.97f);
    StepUntil([&] { return RecordOf(id, &roadOf, &laneOf) && laneOf != 0; }, 100);
    taken.insert(laneOf);
  }
  EXPECT_EQ(taken, (std::set<int>{1, 2}));
}

TEST_F(TrafficMovement, EnteringAnOrdinaryLaneWaitsWhileItsFirstGapHoldsACarEvenOneThatHasJustEntered) {
  const int road = AddRoad();
  AddLane(road, {0, 0, 0}, {0, 0, 100});
  AddLane(road, {0, 0, 100}, {0, 0, 300});
  Link(road, 0, road, 1);
  Activate();
  PlacePlayer({300, 0, 0});
  const int car = Spawn(road, 0, 0.5f);
  auto* rec = RecordOf(car);
  Manager::Lane& next = LaneAt(road, 1);
  for (float progress : {0.0f, 0.05f, 0.07f}) {
    next.ActiveAIVehicles.clear();
    next.ActiveAIVehicles.emplace_back(car, progress, 0.0f);  // a stand-in record of another car
    EXPECT_FALSE(traffic->CanJoinLane(next, *rec, 15.0f / 200.0f, true)) << progress;
  }
  next.ActiveAIVehicles.front().VehicleProgress = 0.1f;
  EXPECT_TRUE(traffic->CanJoinLane(next, *rec, 15.0f / 200.0f, true));
  next.ActiveAIVehicles.clear();
  // The player standing in the first 15 m keeps it out too.
  PlacePlayer({0, 0, 105});
  EXPECT_FALSE(traffic->CanJoinLane(next, *rec, 15.0f / 200.0f, true));
}

// A four-way junction: two crossing straight movements that wait for a clear
// junction, a plain left turn, and two right turns that never wait, one of
// which merges into the exit of the first straight movement.
class Junction : public TrafficFixture {
 protected:
  Junction() {
    const int approach = AddRoad();
    AddLane(approach, {0, 0, -100}, {0, 0, -5});
    exits = AddRoad();
    AddLane(exits, {0, 0, 5}, {0, 0, 100});    // 0: north exit
    AddLane(exits, {5, 0, 0}, {100, 0, 0});    // 1: east exit
    AddLane(exits, {-5, 0, 0}, {-100, 0, 0});  // 2: west exit
    junction = AddRoad(7);
    AddLane(junction, {0, 0, -5}, {0, 0, 5}, true);     // 0: straight south-north
    AddLane(junction, {-5, 0, 1}, {5, 0, 1}, true);     // 1: straight west-east, crosses 0
    AddLane(junction, {0, 0, -5}, {-5, 0, 0});          // 2: plain left turn
    AddLane(junction, {0, 0, -5}, {5, 0, 0}, false, true);  // 3: right turn, never waits
    AddLane(junction, {-5, 0, 4}, {0, 0, 5}, false, true);  // 4: right turn into the north exit
    Link(junction, 0, exits, 0);
    Link(junction, 1, exits, 1);
    Link(junction, 2, exits, 2);
    Link(junction, 3, exits, 1);
    Link(junction, 4, exits, 0);
    Activate();
    PlacePlayer({300, 0, 300});
    const int id = Spawn(approach, 0, 0.5f);
    rec = RecordOf(id);
  }
  void Occupy(int lane) { LaneAt(junction, lane).ActiveAIVehicles.emplace_back(rec->VehicleID, 0.5f, 1.0f); }
  bool Joins(int lane) { return traffic->CanJoinLane(LaneAt(junction, lane), *rec, 1.5f, true); }

  int exits = 0, junction = 0;
  Manager::AIVehicleLaneData* rec = nullptr;
};

TEST_F(Junction, CrossingMovementsExcludeEachOtherAndMergingOnesToo) {
  struct Case {
    std::vector<int> occupied;
    int lane;
    bool joins;
  };
  const Case cases[] = {
      {{}, 0, true},     {{}, 1, true},    {{}, 2, true},     {{}, 3, true},   {{}, 4, true},
      {{1}, 0, false},   // crossing straight movements
      {{2}, 0, false},   // a waiting lane waits for every lane that is not marked never-wait
      {{3}, 0, true},    // ... but not for the never-wait right turn
      {{4}, 0, false},   // the right turn into its exit merges with it
      {{0}, 4, false},   // and the other way round
      {{0}, 3, true},    // a never-wait lane that merges with nothing enters
      {{0}, 2, false},   // a plain lane waits while a waiting lane holds a car
      {{3}, 2, true},
      {{2}, 2, false},   // no two cars enter one junction lane nose to tail
  };
  for (const Case& c : cases) {
    for (int l = 0; l < 5; ++l) LaneAt(junction, l).ActiveAIVehicles.clear();
    for (int o : c.occupied) Occupy(o);
    EXPECT_EQ(Joins(c.lane), c.joins) << "lane " << c.lane << " with " << c.occupied.size() << " occupied";
  }
}

TEST_F(Junction, NoCarEntersWhileTheMissionVehicleIsNearTheLaneStartOrTheJunctionIsClosed) {
  engine::GameObject* suspect = world().CreateObject("Suspect");
  traffic->SetActiveAIVehicle(&suspect->transform());
  // Near the junction it is kept clear, except for a lane the mission
  // vehicle comes up behind, in line with its start (lane 0 runs on from the
  // south approach): held there, the car it follows would hold it up for ever.
  const struct {
    Vec3 at;
    const char* joins;  // per lane
  } cases[] = {{{90, 0, -5}, "-----"}, {{110, 0, -5}, "JJJJJ"}, {{0, 0, -80}, "J----"},
               {{8, 0, -80}, "-----"}, {{0, 0, 30}, "-----"}};
  for (const auto& c : cases) {
    suspect->transform().SetPosition(c.at);
    traffic->CachedActiveAIPosition = suspect->transform().Position();
    for (int lane = 0; lane < 5; ++lane)
      EXPECT_EQ(Joins(lane), c.joins[lane] == 'J') << c.at.x << ", " << c.at.z << " lane " << lane;
  }
  traffic->SetActiveAIVehicle(nullptr);
  traffic->CloseIntersection(7);
  for (int lane = 0; lane < 5; ++lane) EXPECT_FALSE(Joins(lane));
  traffic->ResetAllClosedRoads();
  EXPECT_TRUE(Joins(0));
}

TEST_F(TrafficMovement, ASuccessorInAClosedRoadIsNotChosenAndACarWithOnlyClosedOnesWaits) {
  const int road = AddRoad();
  AddLane(road, {0, 0, 0}, {0, 0, 100});
  const int open = AddRoad();
  AddLane(open, {0, 0, 100}, {0, 0, 300});
  const int closed = AddRoad();
  AddLane(closed, {0, 0, 100}, {50, 0, 300});
  Link(road, 0, open, 0);
  Link(road, 0, closed, 0);
  Activate();
  PlacePlayer({300, 0, 0});
  traffic->CloseRoad(closed);
  for (int trial = 0; trial < 10; ++trial) {
    traffic->DespawnAllTraffic();
    const int id = Spawn(road, 0, 0.95f);
    int roadOf = road;
    StepUntil([&] { return RecordOf(id, &roadOf) && roadOf != road; }, 100);
    EXPECT_EQ(roadOf, open);
  }
  traffic->CloseRoad(open);
  traffic->DespawnAllTraffic();
  const int id = Spawn(road, 0, 0.95f);
  StepSeconds(3);
  int roadOf = -1;
  EXPECT_EQ(RecordOf(id, &roadOf)->VehicleProgress, 1.0f);
  EXPECT_EQ(roadOf, road);
  EXPECT_EQ(RecordOf(id)->VehicleSpeed, 0.0f);
}

TEST_F(TrafficMovement, NoCarIsSentTowardsAClosedJunctionAndOnesAlreadyThereWaitForIt) {
  const int road = AddRoad();
  AddLane(road, {0, 0, 0}, {0, 0, 100});
  const int approach = AddRoad();
  AddLane(approach, {0, 0, 100}, {0, 0, 200});  // leads only into the junction
  const int around = AddRoad();
  AddLane(around, {0, 0, 100}, {60, 0, 200});
  const int junction = AddRoad(38);
  AddLane(junction, {0, 0, 200}, {0, 0, 210}, true);
  Link(road, 0, approach, 0);
  Link(road, 0, around, 0);
  Link(approach, 0, junction, 0);
  Activate();
  PlacePlayer({300, 0, 0});
  traffic->CloseIntersection(38);
  for (int trial = 0; trial < 10; ++trial) {
    traffic->DespawnAllTraffic();
    const int id = Spawn(road, 0, 0.95f);
    int roadOf = road;
    StepUntil([&] { return RecordOf(id, &roadOf) && roadOf != road; }, 100);
    EXPECT_EQ(roadOf, around);
  }
  // A car already on the approach waits at its end: held up by the closure, not stuck.
  traffic->DespawnAllTraffic();
  const int trapped = Spawn(approach, 0, 0.5f);
  StepSeconds(70);
  EXPECT_EQ(RecordOf(trapped)->VehicleProgress, 1.0f);
  EXPECT_GT(Car(trapped).StoppedSeconds, traffic->StuckSeconds);
  EXPECT_EQ(traffic->GetTrafficSummary().stuck, 0);
  // Open again, it drives on.
  traffic->ResetAllClosedRoads();
  int roadOf = approach;
  EXPECT_TRUE(StepUntil([&] { return RecordOf(trapped, &roadOf) && roadOf != approach; }, 120));
}

TEST_F(TrafficMovement, ACarStoppedForAMinuteWithNobodyHoldingItUpIsStuck) {
  const int road = AddRoad();
  AddLane(road, {0, 0, 0}, {0, 0, 100});  // a dead end
  Activate();
  PlacePlayer({300, 0, 0});
  Spawn(road, 0, 0.9f);
  StepSeconds(30);
  auto s = traffic->GetTrafficSummary();
  EXPECT_EQ(s.cars, 1);
  EXPECT_EQ(s.stopped, 1);
  EXPECT_EQ(s.stuck, 0);
  StepSeconds(40);
  s = traffic->GetTrafficSummary();
  EXPECT_EQ(s.stuck, 1);
  EXPECT_GT(s.longest_stop_s, 60.0f);
  EXPECT_EQ(traffic->TrafficSummaryJson().rfind("{\"cars\":1,\"moving\":0,\"stopped\":1,\"longest_stop_s\":", 0), 0u);
}

TEST_F(TrafficMovement, AZeroLengthLaneIsPassedThroughWithoutNaN) {
  const int road = AddRoad();
  AddLane(road, {0, 0, 0}, {0, 0, 100});
  AddLane(road, {0, 0, 100}, {0, 0, 100});
  AddLane(road, {0, 0, 100}, {0, 0, 300});
  Link(road, 0, road, 1);
  Link(road, 1, road, 2);
  Activate();
  PlacePlayer({300, 0, 0});
  EXPECT_EQ(traffic->SpawnTrafficVehicleAt(road, 1, 0.5f), -1);  // nothing is spawned on it
  const int id = Spawn(road, 0, 0.9f);
  int laneOf = 0;
  ASSERT_TRUE(StepUntil([&] { return RecordOf(id, nullptr, &laneOf) && laneOf == 2; }, 300));
  EXPECT_TRUE(std::isfinite(RecordOf(id)->VehicleProgress));
}

}  // namespace
}  // namespace traffic_testing
