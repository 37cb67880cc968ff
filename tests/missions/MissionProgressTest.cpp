// The catalogue's queries and the player's progress: attempts, passes and
// fails counted in the saved stores, the stored rating that only rises, the
// star totals, the star rule at its limits, the type colours, the traffic
// kinds a mission keeps away, and stores shorter than the catalogue.
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "engine/ui/Label.h"
#include "missions/ModeSelectionHandler.h"

namespace missions_test {
namespace {

// Drives the mission manager directly and reads back its counters, ratings and queries, in part
// through the saved stores. Choosing a mission, setting a rating or finishing a run changes a
// store, and the totals are then read from the stores again. The star rule, the type colours and
// the time format are static functions, so their tests need no mission world. The last test fills
// saved and driven totals first, then switches on the selection page and reads the texts it has
// written to its labels.
class MissionProgress : public MissionFixture {};

TEST_F(MissionProgress, AFreshSaveHasNoAttemptsOrStarsUntilAMissionStarts) {
  EXPECT_EQ(missions->GetObtainedStarCount(), 0);
  EXPECT_EQ(missions->GetMassTotalAttempts(), 0);
  EXPECT_FALSE(missions->HasAttemptedAnyMissions());
  // SetActiveMission itself counts the attempt, before anything is driven. Choosing the same
  // mission twice therefore gives 2, both for the mission and in the sum, while passes and fails
  // stay at 0.
  missions->SetActiveMission(1, 2);
  missions->SetActiveMission(1, 2);
  EXPECT_TRUE(missions->HasAttemptedAnyMissions());
  EXPECT_EQ(missions->GetTotalAttempts(1, 2), 2);
  EXPECT_EQ(missions->GetTotalPasses(), 0);
  EXPECT_EQ(missions->GetTotalFails(), 0);
  EXPECT_EQ(missions->GetMassTotalAttempts(), 2);
}

TEST_F(MissionProgress, TheStoredRatingOnlyRisesUnlessForced) {
  missions->SetStarRating(1, 0, 3, false);
  missions->SetStarRating(1, 0, 2, false);
  EXPECT_EQ(missions->GetStarRating(1, 0), 3);
  missions->SetStarRating(1, 1, 2, false);
  missions->SetStarRating(1, 1, 3, false);
  EXPECT_EQ(missions->GetStarRating(1, 1), 3);
  // The last argument forces the write, the one way here to bring a stored 3 down to 1.
  missions->SetStarRating(1, 0, 1, true);
  EXPECT_EQ(missions->GetStarRating(1, 0), 1);
  // The totals follow the ratings as they now stand: 1 for the first mission and 3 for the second
  // make 4, not the 6 held before the forced write.
  EXPECT_EQ(missions->GetObtainedStarCount(1), 4);
  EXPECT_EQ(missions->GetObtainedStarCount(0), 0);
  EXPECT_EQ(missions->GetObtainedStarCount(), 4);
}

TEST_F(MissionProgress, AThreeStarRecordSurvivesATwoStarRun) {
  // The record is stored before the run, so the 2 stars earned below meet a better rating and must
  // not replace it.
  missions->SetStarRating(1, 3, 3, false);
  Start(3, {}, {80, 0, 0});  // FollowNear at 80 m: a 2-star run
  Suspect()->HasReachedDestination = true;
  Step();
  // The end state changes only after the run-down, some frames after the goal is met, so the test
  // waits for it with a limit of 600 steps.
  ASSERT_TRUE(StepUntil([&] { return missions->MissionEndState != Ends::None; }, 600));
  // This run's stars and the record are kept apart: the results can show 2 while the store holds
  // 3, and the pass counts either way.
  EXPECT_EQ(missions->LastStarRating, 2);
  EXPECT_EQ(Store(3).StarRating, 3);
  EXPECT_EQ(Store(3).TotalPasses, 1);
  EXPECT_EQ(Store(3).TotalAttempts, 1);
}

struct RatingCase {
  const char* name;
  Types type;
  float time, score;
  int stars;
  float needed;
};

class StarRule : public ::testing::TestWithParam<RatingCase> {};

TEST_P(StarRule, RatesTimeOrScore) {
  const RatingCase& c = GetParam();
  MissionData m = MakeMission(c.type);  // 2 stars by 60 s, 3 by 30 s
  // Starts below any expected value, so a RateRun that forgets to write it fails even where 0 is
  // expected.
  float needed = -1.0f;
  EXPECT_EQ(MissionManager::RateRun(m, c.time, c.score, needed), c.stars);
  EXPECT_FLOAT_EQ(needed, c.needed);
}

// Limits belong to the better rating: 30.0 s still earns 3 stars, and 30.5 s earns 2 with 0.5 s
// missing. At 64.5 s the next star is 4.5 s away, counted from 60 and not from 30. The tailing
// cases carry 999 s to show that scored types ignore the time.
INSTANTIATE_TEST_SUITE_P(
    Limits, StarRule,
    ::testing::Values(RatingCase{"CollectAtTheThreeStarLimit", Types::Collect, 30.0f, 0, 3, 0},
                      RatingCase{"CollectHalfASecondOver", Types::Collect, 30.5f, 0, 2, 0.5f},
                      RatingCase{"DriveOverBothLimits", Types::DriveToDestination, 64.5f, 0, 1, 4.5f},
                      RatingCase{"RamAtTheTwoStarLimit", Types::FollowDestroy, 60.0f, 0, 2, 30.0f},
                      RatingCase{"TailAtFifteenPercent", Types::FollowFar, 999.0f, 0.15f, 2, 0},
                      RatingCase{"TailAtThirtyPercent", Types::FollowFar, 999.0f, 0.3f, 3, 0},
                      RatingCase{"EscortJustUnder", Types::Escort, 0.0f, 0.1499f, 1, 0},
                      RatingCase{"NearClose", Types::FollowNear, 0.0f, 0.9f, 3, 0}),
    [](const auto& info) { return info.param.name; });

TEST(MissionTypes, EachTypeHasItsButtonColourAndUnknownOnesAreWhite) {
  const std::pair<Types, engine::Color> table[] = {
      {Types::Collect, {1.0f, 0.78f, 0.31f, 0.51f}},      {Types::FollowFar, {1.0f, 0.31f, 0.98f, 0.51f}},
      {Types::FollowDestroy, {1.0f, 0.31f, 0.31f, 0.51f}}, {Types::FollowNear, {0.31f, 0.71f, 1.0f, 0.51f}},
      {Types::DriveToDestination, {0.12f, 1.0f, 0.1f, 0.51f}}, {Types::Escort, {1.0f, 1.0f, 0.0f, 0.51f}}};
  for (const auto& [type, colour] : table) EXPECT_EQ(MissionManager::TypeColour(type), colour);
  EXPECT_EQ(MissionManager::TypeColour(static_cast<Types>(17)), engine::Color(1, 1, 1, 1));
}

TEST_F(MissionProgress, TheActiveMissionsListKeepsItsTrafficKindsAwayAlsoInFreePlay) {
  missions->GetMissionData(1, 4)->BlacklistedTrafficPrefabIds = {3, 5};
  missions->SetActiveMission(1, 4);
  EXPECT_TRUE(missions->IsCarBlacklisted(5));
  EXPECT_FALSE(missions->IsCarBlacklisted(0));
  // Free play does not lift the list; it goes only when the active mode no longer has the mission.
  missions->IsActiveFreeplay = true;
  EXPECT_TRUE(missions->IsCarBlacklisted(3));
  missions->SetActiveMode(0);  // a mode without missions
  EXPECT_FALSE(missions->IsCarBlacklisted(3));
}

TEST_F(MissionProgress, StoresShorterThanTheCatalogueAreNeverIndexedPast) {
  saves->PlayerModes[1].Missions.resize(2);
  // Mode 1 now has no store at all. The attempt, pass, fail and forced rating below must be
  // dropped, and the reads must answer 0.
  saves->PlayerModes.resize(1);
  missions->SetActiveMission(1, 4);
  missions->IncTotalPasses();
  missions->IncTotalFails();
  missions->SetStarRating(1, 4, 3, true);
  EXPECT_EQ(missions->GetStarRating(), 0);
  EXPECT_EQ(missions->GetTotalAttempts(), 0);
  EXPECT_EQ(missions->GetObtainedStarCount(), 0);
  EXPECT_EQ(missions->GetMassTotalAttempts(), 0);
  EXPECT_TRUE(missions->HasAttemptedAnyMissions());  // the attempt happened, even unsaved
  // An unknown mission or mode gives null, so callers must check the result before using it.
  EXPECT_EQ(missions->GetMissionData(1, 99), nullptr);
  EXPECT_EQ(missions->GetMissionData(-1, 0), nullptr);
}

TEST_F(MissionProgress, TheStateReportNamesTheRunningMission) {
  Start(3, {}, {40, 0, 0});
  Step(30);
  const std::string json = missions->StateJson();
  // The report is searched as plain text, so the order of the keys, the missing spaces and the
  // three decimals are part of what is checked.
  EXPECT_NE(json.find("\"mode\":1,\"id\":3"), std::string::npos) << json;
  EXPECT_NE(json.find("\"type\":\"FollowNear\""), std::string::npos) << json;
  // This is the end state, which stays None for as long as the mission runs.
  EXPECT_NE(json.find("\"state\":\"None\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"inMission\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"ai\":{\"x\":40.000"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"elapsed\":0.000"), std::string::npos) << json;
  missions->OnMissionEnd();
  EXPECT_NE(missions->StateJson().find("\"ai\":null"), std::string::npos);
}

}  // namespace
}  // namespace missions_test

namespace missions_test {
namespace {

// Minutes and seconds are shown even at zero, days and hours only when they are not: 3725 is 3600
// + 2 * 60 + 5, while 86400 gives "1d 0m 0s" without its zero hours.
TEST(ModeSelection, PlayTimeReadsInDaysHoursMinutesAndSeconds) {
  EXPECT_EQ(ModeSelectionHandler::SecondsToFormattedTime(3725), "1h 2m 5s");
  EXPECT_EQ(ModeSelectionHandler::SecondsToFormattedTime(86399), "23h 59m 59s");
  EXPECT_EQ(ModeSelectionHandler::SecondsToFormattedTime(86400), "1d 0m 0s");
  EXPECT_EQ(ModeSelectionHandler::SecondsToFormattedTime(59), "0m 59s");
}

TEST_F(MissionProgress, TheLevelSelectionShowsTheTotalsAndTicksThePlayTime) {
  saves->PlayerModes[1].Missions[0].TotalAttempts = 1234;
  saves->PlayerModes[1].Missions[1].StarRating = 3;
  saves->PlayerAnalytics.TotalPlayTime = 3724.5f;  // halves go to the even second
  vehicles->TotalDriveDistance = 1234.567f;
  vehicles->topSpeedRecord = 88.0f;
  engine::GameObject* page = world().CreateObject("LevelSelectStats");
  // Switched off until the labels are assigned, so that the handler finds them all when the page
  // is activated.
  page->SetActive(false);
  auto* stats = page->AddComponent<ModeSelectionHandler>();
  auto label = [&](const char* name) { return world().CreateObject(name)->AddComponent<engine::Label>(); };
  stats->missionStatLabel = label("Missions");
  stats->milesDrivenStatLabel = label("Miles");
  stats->topSpeedStatLabel = label("Speed");
  stats->timePlayedStatLabel = label("Time");
  stats->starsEarnedStatLabel = label("Stars");
  page->SetActive(true);
  EXPECT_EQ(stats->missionStatLabel->Text(), "[b][FFEE00]1,234 missions[-][/b] :mission:");
  EXPECT_EQ(stats->milesDrivenStatLabel->Text(), "[b][FFEE00]1,234.57 miles[-][/b] :distance:");
  EXPECT_EQ(stats->topSpeedStatLabel->Text(), "[b][FFEE00]88.00 mph[-][/b] :speed:");
  EXPECT_EQ(stats->timePlayedStatLabel->Text(), "[b][FFEE00]1h 2m 4s[-][/b] :time:");
  EXPECT_EQ(stats->starsEarnedStatLabel->Text(), "[b][FFEE00]3[-][/b] :star:");
  world().time().timeScale = 0.0f;  // real time: it ticks on in a paused game
  // Slightly over one second, enough for one tick: the text moves from 3724 to 3725 seconds.
  StepSeconds(1.05);
  EXPECT_EQ(stats->timePlayedStatLabel->Text(), "[b][FFEE00]1h 2m 5s[-][/b] :time:");
}

}  // namespace
}  // namespace missions_test
