// The end of a mission: game time runs down on real time before the results,
// a pause holds the run-down instead of ending it, the physics step set by
// the results' clean-up is kept, the results count down for five seconds,
// and retry and next start the right mission.
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/Widget.h"

namespace missions_test {
namespace {

// A position, from 0, in the type list from which the fixture builds mode 1; reordering that list
// would make this another type of mission.
constexpr int kNear = 3;  // the FollowNear mission of the fixture

// Helpers for driving a mission into its run-down and for pausing on the way. StepSeconds moves
// real time on even when the time scale is 0, which is what lets these tests tell the two clocks
// apart.
class MissionEnd : public MissionFixture {
 protected:
  // Pauses as the game manager does (the time scale saved, then 0).
  void SetPaused(bool paused) {
    game->SetPausedState(paused);
    // Stops if the flag already has the value asked for; a second pause would otherwise save the
    // scale 0 and resuming would leave time standing.
    if (game->IsPaused == paused) return;
    auto& clock = world().time();
    game->IsPaused = paused;
    if (paused) {
      // Saved before it is zeroed, since resuming writes this value back.
      game->TimescaleBeforePause = clock.timeScale;
      clock.timeScale = 0.0f;
    } else {
      clock.timeScale = game->TimescaleBeforePause;
    }
  }
  // Leaves the mission just completed and its run-down begun: the suspect's arrival is set by hand
  // and one frame lets the manager notice it.
  void CompleteNear() {
    Start(kNear);
    Suspect()->HasReachedDestination = true;
    Step();
    ASSERT_FALSE(missions->IsActiveInMission);
  }
};

TEST_F(MissionEnd, TheRunDownSlowsTimeToAStopOnRealTime) {
  world().time().fixedDeltaTime = 0.016f;
  CompleteNear();
  EXPECT_TRUE(missions->IsEndRunning());
  StepSeconds(1.0);
  const float scale = world().time().timeScale;
  EXPECT_NEAR(scale, 0.5f, 0.03f);  // from 1 at 0.5 per real second: 2 s in all
  // The physics step shrinks with the time scale, here to about 0.016 * 0.5 = 0.008.
  EXPECT_NEAR(world().time().fixedDeltaTime, 0.016f * scale, 1e-4f);
  EXPECT_EQ(missions->MissionEndState, Ends::None);
  // 2.1 s in all, just past the 2 s run-down; scale and step are then back at their starting
  // values.
  StepSeconds(1.1);
  EXPECT_EQ(missions->MissionEndState, Ends::Completed);
  EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
  EXPECT_FLOAT_EQ(world().time().fixedDeltaTime, 0.016f);
}

TEST_F(MissionEnd, APauseHoldsTheRunDownAndResumingReturnsToIt) {
  CompleteNear();
  StepSeconds(0.5);
  // About 0.75, from 1 - 0.5 * 0.5.
  const float slowed = world().time().timeScale;
  SetPaused(true);
  // Far longer than the 1.5 s of run-down left, so a run-down that ignored the pause would have
  // ended.
  StepSeconds(10.0);
  EXPECT_EQ(missions->MissionEndState, Ends::None) << "a pause is not the end of the run-down";
  EXPECT_FLOAT_EQ(world().time().timeScale, 0.0f);
  SetPaused(false);
  EXPECT_FLOAT_EQ(world().time().timeScale, slowed);
  ASSERT_TRUE(RunToResults());
  EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
  // A pause after the results (from the results' menus) returns to full speed.
  SetPaused(true);
  SetPaused(false);
  EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
}

TEST_F(MissionEnd, ARunDownStartedWhilePausedWaitsForTheResume) {
  Start(kNear);
  SetPaused(true);
  Suspect()->HasReachedDestination = true;
  // Called directly so that the arrival is judged while the scale is 0, without relying on a frame
  // to do it.
  missions->UpdateObjectiveBar();
  StepSeconds(5.0);
  EXPECT_EQ(missions->MissionEndState, Ends::None);
  SetPaused(false);
  ASSERT_TRUE(RunToResults());
  EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
}

// The counterpart of the paused case: the scale is 0 but IsPaused stays false, so there is no
// resume to wait for. The results must be there when the call returns, with no frame stepped.
TEST_F(MissionEnd, AtTimeScaleZeroWithoutAPauseTheResultsComeAtOnce) {
  Start(kNear);
  world().time().timeScale = 0.0f;
  missions->OnMissionComplete(true);
  EXPECT_EQ(missions->MissionEndState, Ends::Completed);
  EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
}

TEST_F(MissionEnd, AStepSetDuringTheRunDownIsKept) {
  world().time().fixedDeltaTime = 0.016f;
  CompleteNear();
  StepSeconds(0.5);
  // Differs from both the 0.016 at the start and the scaled step of the run-down, so writing
  // either back at the end would show.
  world().time().fixedDeltaTime = 0.05f;  // the menu's step, as a clean-up sets it
  ASSERT_TRUE(RunToResults());
  EXPECT_FLOAT_EQ(world().time().fixedDeltaTime, 0.05f);
}

TEST_F(MissionEnd, LeavingTheLevelDuringTheRunDownStopsItWithoutResults) {
  CompleteNear();
  StepSeconds(0.5);
  // Ends the mission in mid run-down: full speed returns at once, and the later frames bring
  // neither results nor a recorded pass.
  missions->OnMissionEnd();
  EXPECT_FALSE(missions->IsEndRunning());
  EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
  Step(300);
  EXPECT_EQ(missions->MissionEndState, Ends::None);
  EXPECT_EQ(Store(kNear).TotalPasses, 0);
}

TEST_F(MissionEnd, TheResultsCountDownFiveRealSecondsThenUncoverTheButtons) {
  engine::GameObject* cover = world().CreateObject("Cover");
  // Starts hidden, so finding it active later proves that the failure showed it.
  cover->SetActive(false);
  missions->MissionEndDisableOverlays.push_back(cover);
  engine::GameObject* track = world().CreateObject("Track");
  track->AddComponent<engine::Widget>(400.0f, 10.0f);
  // A child of the track, so its right anchor is a fraction of the track: 2.5 s of 5 gives 0.5.
  auto* bar = world().CreateObject("Bar", &track->transform())->AddComponent<engine::Widget>(0.0f, 10.0f);
  missions->MissionEndProgressBar.push_back(bar);
  missions->OnMissionFailed(false, "x");  // not in a mission: nothing happens
  EXPECT_EQ(missions->MissionEndState, Ends::None);
  Start(kNear);
  missions->OnMissionFailed(false, "");
  EXPECT_TRUE(cover->ActiveSelf());
  world().time().timeScale = 0.0f;  // paused: the count-down runs on
  StepSeconds(2.5);
  EXPECT_NEAR(missions->MissionEndScreenTime, 2.5f, 0.05f);
  EXPECT_TRUE(bar->Anchor(engine::UiSide::Right).IsSet());
  EXPECT_NEAR(bar->Anchor(engine::UiSide::Right).relative, 0.5f, 0.01f);
  EXPECT_TRUE(cover->ActiveSelf());
  StepSeconds(2.6);
  // 5.1 s have passed, yet the time reads exactly 5: it is capped at the full count.
  EXPECT_FLOAT_EQ(missions->MissionEndScreenTime, 5.0f);
  EXPECT_FALSE(cover->ActiveSelf());
  EXPECT_EQ(missions->MissionEndState, Ends::None);
}

TEST_F(MissionEnd, StarTweensLightAsManyStarsAsTheRating) {
  auto make = [&](const char* name) {
    return world().CreateObject(name)->AddComponent<engine::TweenColor>();
  };
  // One tween a star, assigned before the mission ends because the results set their end colours.
  engine::TweenColor* stars[] = {make("S1"), make("S2"), make("S3")};
  missions->Star0Tweens = {stars[0]};
  missions->Star1Tweens = {stars[1]};
  missions->Star2Tweens = {stars[2]};
  Start(kNear, {}, {80, 0, 0});  // Near at 80 m: 2 stars
  Suspect()->HasReachedDestination = true;
  Step();
  ASSERT_TRUE(RunToResults());
  ASSERT_EQ(missions->LastStarRating, 2);
  EXPECT_FLOAT_EQ(stars[0]->to.a, 1.0f);
  EXPECT_FLOAT_EQ(stars[1]->to.a, 1.0f);
  // The star not earned fades from full alpha to 0.2, while the two earned ones end at 1.
  EXPECT_FLOAT_EQ(stars[2]->from.a, 1.0f);
  EXPECT_FLOAT_EQ(stars[2]->to.a, 0.2f);
  EXPECT_TRUE(stars[2]->Enabled());
}

// Works on the two fields the message reads, with no mission started. The seconds are printed with
// fewer decimals as they grow: 4.5 gives 4.50 and 12.3 gives 12. The sentence about them is left
// out at three stars with 0 seconds needed, and a rating of 0 gives an empty message.
TEST_F(MissionEnd, SuccessMessagesAddTheSecondsThatWouldHaveEarnedAStar) {
  MissionData drive = MakeMission(Types::DriveToDestination);
  missions->LastStarRating = 1;
  missions->LastTimeNeededForBetterStarRating = 4.5f;
  EXPECT_EQ(missions->GetSuccessEndMessage(drive),
            "[b]Tip:[/b] Use the [FFFF00][b]GPS arrow[/b][-] to help reach the destination faster and earn "
            "[FFFF00][b]more stars[/b][-]!\n\nIf you finished [FFFF00]4.50[-] seconds faster you would've earned an "
            "extra star!");
  missions->LastTimeNeededForBetterStarRating = 12.3f;
  EXPECT_NE(missions->GetSuccessEndMessage(drive).find("[FFFF00]12[-] seconds"), std::string::npos);
  missions->LastStarRating = 3;
  missions->LastTimeNeededForBetterStarRating = 0.0f;
  EXPECT_EQ(missions->GetSuccessEndMessage(drive).find("faster you"), std::string::npos);
  missions->LastStarRating = 0;
  EXPECT_EQ(missions->GetSuccessEndMessage(drive), "");
  EXPECT_EQ(missions->GetFailEndMessage(drive, "custom"), "custom");
}

TEST_F(MissionEnd, NextOnTheLastMissionOfAModeStartsNothing) {
  missions->SetActiveMission(1, 5);  // the fixture's mode has six missions
  // Read after the mission is selected, so only an attempt added by NextLevel could change the
  // total.
  const int attempts = missions->GetMassTotalAttempts();
  missions->NextLevel();
  EXPECT_EQ(missions->ActiveMissionId, 5);
  EXPECT_EQ(missions->GetMassTotalAttempts(), attempts);
}

}  // namespace
}  // namespace missions_test
