// A mission of each type is started in a small world and driven by moving
// the bike and the suspect by hand: the goal completes it with the stars its
// time or score earns, each way of losing fails it with its message, and the
// end runs down game time on real time, once, whatever else happens.
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "engine/ui/Label.h"

namespace missions_test {
namespace {

// Plays one mission of each type by moving the bike and the suspect and setting flags between
// stepped frames. The enumerators serve as mission indices in mode 1, so their order must match
// the fixture's catalogue. A goal or a loss first clears IsActiveInMission; the end state follows
// after the slow-motion run-down, which is why tests call RunToResults before they read results
// and stores. A failure reported without slow motion skips that wait. Tests that start a second
// mission clear the flag by hand in between.
enum Mission { kCollect, kFollowFar, kFollowDestroy, kFollowNear, kDrive, kEscort };

class MissionRuntime : public MissionFixture {
 protected:
  // The labels are hooked up before any Start, so texts written by the very first evaluation can
  // be read back.
  MissionRuntime() {
    engine::GameObject* label = world().CreateObject("EndMessage");
    endMessage = label->AddComponent<engine::Label>();
    missions->EndMessages.push_back(endMessage);
    meterLabel = world().CreateObject("MeterLabel")->AddComponent<engine::Label>();
    spookLabel = world().CreateObject("SpookLabel")->AddComponent<engine::Label>();
    missions->ObjectMeterLabel = meterLabel;
    missions->SpookMeterObjectiveMeterLabel = spookLabel;
  }
  // The world creates the labels' objects; these pointers only borrow them and must not be deleted
  // here.
  engine::Label* endMessage = nullptr;
  // Shows the pickup count, the distance to the destination or the near and far zones. The tailing
  // mission's zone goes to spookLabel instead.
  engine::Label* meterLabel = nullptr;
  engine::Label* spookLabel = nullptr;
};

// ---- failures, each with its message ----

struct FailCase {
  // Ends the generated test's name, so it must be unique and hold only characters that gtest
  // accepts there.
  const char* name;
  Mission mission;
  float distance;  // bike from the suspect (or, for the drive, from the start point away from the target)
  const char* message;
};

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class MissionFailures : public MissionRuntime, public ::testing::WithParamInterface<FailCase> {};

TEST_P(MissionFailures, FailWithTheirMessageAfterTheSlowMotion) {
  const FailCase& c = GetParam();
  Start(c.mission);
  ASSERT_TRUE(missions->IsActiveInMission);
  // The drive is measured from the bike to a fixed target, so here the bike moves instead of a
  // suspect. 110 m the wrong way makes 310 m, past the limit of 1.4 * 200 = 280 m.
  if (c.mission == kDrive)
    bike->transform().SetPosition({0, 0, -c.distance});  // the target is 200 m north
  else
    PlaceSuspect({c.distance, 0, 0});
  // One evaluation must be enough to lose; the result is still held back until the run-down is
  // over.
  Step();
  EXPECT_FALSE(missions->IsActiveInMission);
  EXPECT_EQ(missions->MissionEndState, Ends::None) << "the run-down comes first";
  ASSERT_TRUE(RunToResults());
  EXPECT_EQ(missions->MissionEndState, Ends::Failed);
  EXPECT_EQ(endMessage->Text(), c.message);
  EXPECT_EQ(Store(c.mission).TotalFails, 1);
  EXPECT_EQ(Store(c.mission).TotalPasses, 0);
  // The slow motion must have given normal speed back by the time the results are up.
  EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
}

// Tailing can be lost on both sides, at 20 m and at 190 m, each with its own message. The other
// types here are lost only by being too far away.
INSTANTIATE_TEST_SUITE_P(
    EachWayOfLosing, MissionFailures,
    ::testing::Values(
        FailCase{"TailTooClose", kFollowFar, 20.0f,
                 "[b][FF0000]You spooked the suspect![-][/b]\n\nDon't get too close to the [FFFF00][b]target "
                 "vehicle[/b][-]! Keep the spook meter centered in the green zone!"},
        FailCase{"TailTooFar", kFollowFar, 190.0f,
                 "[b][FF0000]You lost the suspect![-][/b]\n\nDon't get too far from the [FFFF00][b]target "
                 "vehicle[/b][-]! Keep the spook meter centered in the green zone!"},
        FailCase{"NearTooFar", kFollowNear, 100.0f,
                 "[b][FF0000]You lost the suspect![-][/b]\n\nStay close to the [FFFF00][b]target vehicle[/b][-]! If "
                 "you get too far away you will fail!"},
        FailCase{"EscortTooFar", kEscort, 150.0f,
                 "[b][FF0000]You drove too far from the vehicle![-][/b]\n\nYour objective was to [FFFF00][b]follow "
                 "the vehicle to its destination[/b][-]!"},
        FailCase{"WrongWay", kDrive, 110.0f,
                 "[b][FF0000]You drove the wrong way![-][/b]\n\nFollow the [FFFF00][b]GPS arrow[/b][-] to the "
                 "destination!"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MissionRuntime, TheBikeLostInWaterFailsAtOnceWithoutTouchingTime) {
  Start(kCollect);
  // An unusual value, neither normal speed nor a stop, so that any write to the time scale would
  // show.
  world().time().timeScale = 0.7f;
  // With false the failure takes effect inside the call: the state and the message are checked
  // without a single step.
  missions->OnMissionFailed(false, "[b][FF0000]Mission failed![-][/b]\n\nYou destroyed your bike! Keep out of the water next time..");
  EXPECT_EQ(missions->MissionEndState, Ends::Failed);
  EXPECT_EQ(endMessage->Text(),
            "[b][FF0000]Mission failed![-][/b]\n\nYou destroyed your bike! Keep out of the water next time..");
  EXPECT_FLOAT_EQ(world().time().timeScale, 0.7f);
}

TEST_F(MissionRuntime, AtTheLimitsTheMissionsStillRun) {
  Start(kDrive);  // 200 m from the target: 1.4 times is 280 m away
  // 200 + 80 = 280 m, exactly the limit, which still counts as on the way.
  bike->transform().SetPosition({0, 0, -80});
  Step(5);
  EXPECT_TRUE(missions->IsActiveInMission);
  EXPECT_EQ(meterLabel->Text(), "Goal (280m)");
  // Leaves the drive without an end, so the next Start does not meet a mission still running.
  missions->IsActiveInMission = false;

  Start(kFollowFar);
  PlaceSuspect({100, 0, 0});
  Step(5);
  EXPECT_TRUE(missions->IsActiveInMission);
  EXPECT_EQ(spookLabel->Text(), "Goal (Good)");
  missions->IsActiveInMission = false;

  Start(kFollowNear);
  // One distance from each zone. Very Far is a warning and not yet a loss: 90 m still runs, while
  // 100 m fails in the cases above.
  const std::pair<float, const char*> zones[] = {{25, "Goal (Near)"}, {40, "Goal (Mid)"}, {70, "Goal (Far)"},
                                                  {90, "Goal (Very Far)"}};
  for (auto [d, text] : zones) {
    PlaceSuspect({d, 0, 0});
    Step();
    EXPECT_EQ(meterLabel->Text(), text) << d;
  }
  EXPECT_TRUE(missions->IsActiveInMission);
}

TEST_F(MissionRuntime, ARammingMissionCannotBeLostByDistance) {
  Start(kFollowDestroy);
  PlaceSuspect({5000, 0, 0});
  Step(30);
  EXPECT_TRUE(missions->IsActiveInMission);
  // Just below the full damage of 100, which alone completes the mission; the suspect is still
  // 5000 m away when it does.
  Suspect()->DamageAmount = 99.0f;
  Step();
  EXPECT_TRUE(missions->IsActiveInMission);
  Suspect()->DamageAmount = 100.0f;
  Step();
  EXPECT_FALSE(missions->IsActiveInMission);
  ASSERT_TRUE(RunToResults());
  EXPECT_EQ(missions->MissionEndState, Ends::Completed);
}

// ---- completions and their stars ----

TEST_F(MissionRuntime, CollectingEveryPickupCompletesWithTheStarsOfTheTime) {
  Start(kCollect);
  ASSERT_EQ(Mission().ActiveItems.size(), 3u);
  missions->OnCollectableCollected();
  EXPECT_EQ(meterLabel->Text(), "Goal (1 / 3)");
  missions->OnCollectableCollected();
  // Set by hand to avoid waiting. 45 s misses the 30 s limit by 15 s, which gives 2 stars and the
  // 15 in the tip.
  missions->ActiveTimeInMission = 45.0f;  // between the 3-star (30 s) and 2-star (60 s) limits
  missions->OnCollectableCollected();
  // The third pickup ends the run inside its own call, with no step needed.
  EXPECT_FALSE(missions->IsActiveInMission);
  ASSERT_TRUE(RunToResults());
  EXPECT_EQ(missions->MissionEndState, Ends::Completed);
  EXPECT_EQ(missions->LastStarRating, 2);
  EXPECT_FLOAT_EQ(missions->LastTimeNeededForBetterStarRating, 15.0f);
  EXPECT_EQ(endMessage->Text(),
            "[b]Tip:[/b] Collect the pickups [FFFF00][b]faster[/b][-] to earn [FFFF00][b]more stars[/b][-]!\n\nIf you "
            "finished [FFFF00]15[-] seconds faster you would've earned an extra star!");
  EXPECT_EQ(Store(kCollect).TotalPasses, 1);
  EXPECT_EQ(Store(kCollect).StarRating, 2);
}

TEST_F(MissionRuntime, ADestinationEightMetresAwayCompletesAtTheFirstEvaluation) {
  Start(kDrive, {0, 0, 192});
  // The destination is 200 - 192 = 8 m away, and the run is already over when Start returns.
  EXPECT_FALSE(missions->IsActiveInMission);
  ASSERT_TRUE(RunToResults());
  EXPECT_EQ(missions->LastStarRating, 3);
  EXPECT_EQ(endMessage->Text(),
            "[b]Nice work![/b] You reached the destination quickly and earned [FFFF00][b]3 stars[/b][-]!");
}

struct ScoreCase {
  const char* name;
  Mission mission;
  // Needs at least one entry, as the first one also places the suspect at the start.
  std::vector<float> distances;  // ridden in turn before the suspect arrives
  int stars;
};

class ScoreCompletions : public MissionRuntime, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(ScoreCompletions, TheArrivalCompletesWithTheStarsOfTheClosestCall) {
  const ScoreCase& c = GetParam();
  // The suspect starts at the first distance. A tailing mission begun too close would be lost
  // before the loop could place it.
  Start(c.mission, {}, {c.distances.front(), 0, 0});
  for (float d : c.distances) {
    PlaceSuspect({d, 0, 0});
    Step();
    // Each distance must keep the mission alive; a value past the losing limit would end it before
    // the arrival is tested.
    ASSERT_TRUE(missions->IsActiveInMission) << d;
  }
  Suspect()->HasReachedDestination = true;
  Step();
  EXPECT_FALSE(missions->IsActiveInMission);
  ASSERT_TRUE(RunToResults());
  EXPECT_EQ(missions->MissionEndState, Ends::Completed);
  // The worst moment decides, not the last or the average: tailing at 100 m and then 150 m gives 2
  // stars, although 100 m alone is worth 3.
  EXPECT_EQ(missions->LastStarRating, c.stars);
  EXPECT_EQ(Store(c.mission).StarRating, c.stars);
}

// Each type steps down as the distance grows. For tailing, 130 m keeps 3 stars, 150 m leaves 2 and
// 170 m leaves 1; for the escort, 100 m keeps 3 and 120 m leaves 2.
INSTANTIATE_TEST_SUITE_P(EachScoredType, ScoreCompletions,
                         ::testing::Values(ScoreCase{"TailInTheGoodZone", kFollowFar, {100, 80, 130}, 3},
                                           ScoreCase{"TailNearTheEdge", kFollowFar, {100, 150}, 2},
                                           ScoreCase{"TailAtTheVeryEdge", kFollowFar, {100, 170}, 1},
                                           ScoreCase{"NearAllTheWay", kFollowNear, {20, 60}, 3},
                                           ScoreCase{"NearLoosely", kFollowNear, {20, 80}, 2},
                                           ScoreCase{"NearBarely", kFollowNear, {95}, 1},
                                           ScoreCase{"EscortClose", kEscort, {40, 100}, 3},
                                           ScoreCase{"EscortLoose", kEscort, {120}, 2}),
                         [](const auto& info) { return info.param.name; });

// ---- one end per mission ----

TEST_F(MissionRuntime, AGoalMetAndLostInOneEvaluationEndsOnceAsACompletion) {
  Start(kEscort);
  // Beyond the escort's limit, since 150 m already fails above. The arrival is set in the same
  // frame, so both ends are due at once and the goal must win.
  PlaceSuspect({160, 0, 0});
  Suspect()->HasReachedDestination = true;
  Step();
  missions->OnMissionFailed(true, "");  // a late second end (the water) is ignored too
  ASSERT_TRUE(RunToResults());
  EXPECT_EQ(missions->MissionEndState, Ends::Completed);
  // Runs well past the results to show that no second pass or fail is counted later.
  Step(400);
  EXPECT_EQ(Store(kEscort).TotalPasses, 1);
  EXPECT_EQ(Store(kEscort).TotalFails, 0);
}

TEST_F(MissionRuntime, TheTimerStopsWhenTheMissionEnds) {
  Start(kFollowNear);
  PlaceSuspect({10, 0, 0});
  Step(60);
  const float ran = missions->ActiveTimeInMission;
  EXPECT_NEAR(ran, 1.0f, 0.05f);
  Suspect()->HasReachedDestination = true;
  Step(120);
  // Of the 120 frames only the first adds time: the timer moves on before the arrival is noticed,
  // then stands still.
  EXPECT_FLOAT_EQ(missions->ActiveTimeInMission, ran + static_cast<float>(FrameTime()));
}

// ---- hints ----

TEST_F(MissionRuntime, TheMovementHintShowsTheMiniBriefAtOnceOrGoAfterTwentySeconds) {
  engine::GameObject* hint = world().CreateObject("Hint");
  missions->MovementTutorialMessage = hint;
  missions->MovementTutorialLabel = hint->AddComponent<engine::Label>();
  Start(kFollowFar);
  PlaceSuspect({100, 0, 0});
  Step();
  EXPECT_TRUE(hint->ActiveSelf());
  // This mission has a short brief of its own, so the hint needs no waiting time.
  EXPECT_EQ(missions->MovementTutorialLabel->Text(), "Stay back\nstay hidden");
  missions->IsActiveInMission = false;

  Start(kFollowNear);
  PlaceSuspect({10, 0, 0});
  // Starting the next mission has to hide the hint that the last one left showing.
  EXPECT_FALSE(hint->ActiveSelf());
  // 19.5 s and then 20.5 s in all, one check on each side of the 20 second wait.
  StepSeconds(19.5);
  EXPECT_FALSE(hint->ActiveSelf());
  StepSeconds(1.0);
  EXPECT_TRUE(hint->ActiveSelf());
  EXPECT_EQ(missions->MovementTutorialLabel->Text(), "[FFFF00]Go![-]");
}

// ---- pickups ----

TEST_F(MissionRuntime, StrayingFromThePickupsShowsTheWayExceptNearTheMapEdges) {
  engine::GameObject* arrow = world().CreateObject("Arrow");
  missions->ArrowContainer = arrow->AddComponent<engine::Widget>();
  engine::GameObject* briefObject = world().CreateObject("Brief");
  missions->MissionBriefLabel = briefObject->AddComponent<engine::Label>();
  Start(kCollect, {0, 0, 2000});  // within 300 m of the map's north edge (2248)
  Step(3);
  EXPECT_FALSE(missions->ActiveCollectFarFromItems);
  // 1248 m from the north edge, well outside the 300 m margin, so the same straying now counts.
  bike->transform().SetPosition({0, 0, 1000});
  Step();
  EXPECT_TRUE(missions->ActiveCollectFarFromItems);
  EXPECT_TRUE(arrow->ActiveSelf());
  EXPECT_EQ(missions->MissionBriefLabel->Text(),
            "Where are you going?! [FFFF00]Follow the GPS[-] to the nearest collectable!");
  // Collecting a pickup clears the warning inside the call: the arrow goes and the mission's own
  // brief returns without a step.
  missions->OnCollectableCollected();
  EXPECT_FALSE(missions->ActiveCollectFarFromItems);
  EXPECT_FALSE(arrow->ActiveSelf());
  EXPECT_EQ(missions->MissionBriefLabel->Text(), "brief");
}

TEST_F(MissionRuntime, TheArrowTargetsTheEarlierOfTwoEquallyNearPickups) {
  // Replaced before Start, which spawns the pickups from this list. All of them lie 50 m from the
  // origin, so only their order can decide.
  missions->GetMissionData(1, kCollect)->ItemSpawnLocations = {{50, 0, 0}, {-50, 0, 0}, {0, 0, 50}};
  Start(kCollect);
  EXPECT_EQ(missions->GetClosestCollectable(), 0);
  Mission().ActiveItems[0]->SetActive(false);
  // A pickup that is switched off is passed over but keeps its place in the list, so the answer is
  // index 1.
  EXPECT_EQ(missions->GetClosestCollectable(), 1);
}

TEST_F(MissionRuntime, ACollectMissionWithoutPickupsCompletesInsteadOfDividingByZero) {
  missions->GetMissionData(1, kCollect)->ItemSpawnLocations.clear();
  Start(kCollect);
  // -1 stands for no pickup left and must not be used as an index.
  EXPECT_EQ(missions->GetClosestCollectable(), -1);
  EXPECT_FALSE(missions->IsActiveInMission);
  ASSERT_TRUE(RunToResults());
  EXPECT_EQ(missions->MissionEndState, Ends::Completed);
}

// ---- clean-up ----

TEST_F(MissionRuntime, CleaningUpTwiceRemovesTheSpawnedObjectsOnce) {
  Start(kFollowNear);
  engine::GameObject* suspect = &Suspect()->gameObject();
  // Traffic keeps a pointer to the suspect's transform. Clean-up must reset it, or it would point
  // at a removed object.
  EXPECT_EQ(traffic->CachedActiveAIVehicle, &suspect->transform());
  missions->OnMissionEnd();
  // The second call finds the suspect already gone and must do nothing more.
  missions->OnMissionEnd();
  Step();
  EXPECT_EQ(world().Find("TestSuspect"), nullptr);
  EXPECT_EQ(traffic->CachedActiveAIVehicle, nullptr);
  EXPECT_FALSE(Mission().ActiveAIVehicle);
  missions->IsActiveInMission = false;

  Start(kCollect);
  Step();
  missions->OnMissionEnd();
  // Here a frame passes between the two calls, unlike above, so clean-up is also repeated after
  // the world has moved on.
  Step();
  missions->OnMissionEnd();
  EXPECT_TRUE(Mission().ActiveItems.empty());
  EXPECT_EQ(world().Find("TestPickup"), nullptr);
  EXPECT_EQ(missions->ActiveMissionItemsCollected, 0);
}

}  // namespace
}  // namespace missions_test
