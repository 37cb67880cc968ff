// The end of a mission: the slow-motion run-down of game time, the results
// (stars, message, statistics), the results screens' count-down, retry and
// next, and the mission state the program reports.
#include <algorithm>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/Tween.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/Widget.h"
#include "game/GameManager.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "traffic/NavAgentTest.h"

namespace {

using Types = MissionManager::MissionTypes;

// Real seconds the results bar takes to fill, after which the end state is cleared.
constexpr float kResultsSeconds = 5.0f;

// Either flag counts as a pause here, and without a game manager nothing is paused.
bool IsGamePaused() {
  const GameManager* game = GameManager::Instance;
  return game && (game->IsPaused || game->IsBackscreenOpen);
}

void PlayAll(const std::vector<engine::Tween*>& tweens) {
  for (engine::Tween* tween : tweens) {
    if (!tween) continue;
    // Rewinding first lets a tween that already ran at an earlier mission end play again from its
    // start.
    tween->ResetToBeginning();
    tween->PlayForward();
  }
}

void SetAllActive(const std::vector<engine::GameObject*>& objects, bool active) {
  for (engine::GameObject* object : objects)
    if (object) object->SetActive(active);
}

std::string Seconds(float seconds) {
  char text[32];
  // Short times keep two decimals and longer ones are rounded: 2.346 gives 2.35 and 12.6 gives 13.
  std::snprintf(text, sizeof text, seconds < 5.0f ? "%.2f" : "%.0f", seconds);
  return text;
}

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNumber(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
  return text;
}

}  // namespace

// ---- starting an end ----

bool MissionManager::BeginEnd() {
  // The first end wins. A failure that arrives while a completion is still running down is dropped
  // here, so one run cannot be counted as both.
  if (endClaimed_ || !IsActiveInMission) return false;
  endClaimed_ = true;
  IsActiveInMission = false;
  return true;
}

void MissionManager::OnMissionComplete(bool DoSlowMotion) {
  if (!BeginEnd()) return;
  endRoutine_ = StartRoutine(FadeOutLevelComplete(DoSlowMotion));
}

void MissionManager::OnMissionFailed(bool DoSlowMotion, const std::string& CustomFailMessage) {
  if (!BeginEnd()) return;
  endRoutine_ = StartRoutine(FadeOutLevelFailed(DoSlowMotion, CustomFailMessage));
}

engine::Routine MissionManager::FadeOutLevelComplete(bool DoSlowMotion) {
  // At this factor the run-down takes about 2 real seconds; the results follow only after it has
  // put the clock back.
  if (DoSlowMotion) co_await RunDown(0.5f);
  MissionComplete();
}

// The message is taken by value because the routine outlives the call that started it: a reference
// could point to a string that is gone by the time the run-down ends.
engine::Routine MissionManager::FadeOutLevelFailed(bool DoSlowMotion, std::string CustomFailMessage) {
  // A failure runs down more slowly than a completion, in about 3 real seconds.
  if (DoSlowMotion) co_await RunDown(1.0f / 3.0f);
  MissionFailed(CustomFailMessage);
}

// Game time runs down to a stop on real time. A pause holds the run-down
// where it is (the pause saved the run-down's scale, so resuming returns to
// it), and the time scale and physics step are back to normal before the
// results are shown: the results' level clean-up then sets the menu's step.
engine::Routine MissionManager::RunDown(float SpeedFactor) {
  engine::Time& clock = world().time();
  GameManager* game = GameManager::Instance;
  // During a pause the clock does not hold the game's own speed, so the run-down starts from the
  // one the pause saved.
  float scale = IsGamePaused() && game ? game->TimescaleBeforePause : clock.timeScale;
  endRunning_ = true;
  rememberedStep_ = clock.fixedDeltaTime;
  // Minus one means no step written by the run-down. Zero cannot serve for that, since the last
  // step written is zero.
  writtenStep_ = -1.0f;
  // Scaling the speed by the starting scale makes the duration 1 / SpeedFactor whatever that scale
  // is: from 0.5 at factor 0.5 the scale falls by 0.25 a second and is gone after 2 seconds.
  const float speed = scale * SpeedFactor;
  bool ownsStep = true;
  while (scale > 0.0f) {
    if (!IsGamePaused()) {
      // Unscaled time is needed here, as scaled time would shrink along with the scale and the
      // stop would never be reached. The lower limit keeps a long frame from making the scale
      // negative.
      scale = std::max(0.0f, scale - clock.unscaledDeltaTime * speed);
      clock.timeScale = scale;
      // A step someone else set meanwhile (a camera mode) is theirs from now on.
      if (writtenStep_ >= 0.0f && clock.fixedDeltaTime != writtenStep_) ownsStep = false;
      // The step shrinks with the scale, so physics runs about as often per real second as before:
      // a step of 0.02 becomes 0.01 at half speed. Once the step belongs to someone else, the mark
      // is cleared and RestoreTime leaves it alone.
      if (ownsStep)
        clock.fixedDeltaTime = writtenStep_ = scale * rememberedStep_;
      else
        writtenStep_ = -1.0f;
    }
    // The frame in which the scale reaches zero also waits here, so the game stands still for a
    // frame before the clock is restored.
    co_await engine::NextFrame();
  }
  endRunning_ = false;
  RestoreTime();
}

// Serves both the natural end and an abort. Clearing the mark at the end means a second call
// leaves the physics step alone, though it still sets full speed.
void MissionManager::RestoreTime() {
  engine::Time& clock = world().time();
  GameManager* game = GameManager::Instance;
  if (IsGamePaused() && game)
    game->TimescaleBeforePause = 1.0f;  // paused in the last frame: resuming gives full speed
  else
    clock.timeScale = 1.0f;
  // Only a step the run-down wrote is put back; one set since (the menu's) stays.
  if (writtenStep_ >= 0.0f && clock.fixedDeltaTime == writtenStep_) clock.fixedDeltaTime = rememberedStep_;
  writtenStep_ = -1.0f;
}

// Stops the end before its results: the stopped routine is the one that would have gone on to show
// them, so no screen opens and no pass or fail is counted. The clock must be restored here because
// the run-down no longer gets to do it. The claim on the end is left as it is.
void MissionManager::AbortRunDown() {
  if (endRoutine_) StopRoutine(endRoutine_);
  endRoutine_ = {};
  endRunning_ = false;
  RestoreTime();
}

// ---- results ----

void MissionManager::MissionComplete() {
  // Without mission data the run still completes, with one star and an empty message.
  MissionData* mission = GetMissionData();
  MissionEndScreenTime = 0.0f;
  MissionEndState = MissionEndStates::Completed;
  LastStarRating = mission ? RateRun(*mission, ActiveTimeInMission, ActiveMissionScorePercent,
                                     LastTimeNeededForBetterStarRating)
                           : 1;
  // RateRun was not called in this case, so a time left from an earlier run would otherwise end up
  // in the message.
  if (!mission) LastTimeNeededForBetterStarRating = 0.0f;
  SetAllActive(MissionEndDisableOverlays, true);
  const std::vector<engine::Tween*>* stars[] = {&Star0Tweens, &Star1Tweens, &Star2Tweens};
  for (int k = 1; k <= 3; ++k) {
    // With a rating of 2, the first two stars are lit and the third is not.
    const bool lit = LastStarRating >= k;
    for (engine::Tween* tween : *stars[k - 1]) {
      // Tweens of other kinds, and null entries, fail the cast and keep their settings. A lit star
      // brightens from 0.2 to full alpha, an unlit one fades the other way.
      if (auto* colour = dynamic_cast<engine::TweenColor*>(tween)) {
        colour->from = {1.0f, 0.6431f, 0.0f, lit ? 0.2f : 1.0f};
        colour->to = {1.0f, 0.6431f, 0.0f, lit ? 1.0f : 0.2f};
      }
    }
    // Played only after the end colours are set, so that the rewind starts from the new ones.
    PlayAll(*stars[k - 1]);
  }
  // The message reads the rating and the missing seconds from the members, so both have to be
  // settled by now.
  const std::string message = mission ? GetSuccessEndMessage(*mission) : std::string();
  for (engine::Label* label : EndMessages)
    if (label) label->SetText(message);
  PlayAll(MessageTweens);
  if (ScreenManager::Instance) ScreenManager::Instance->SetScreen(ScreenType::MissionComplete, true, true);
  IncTotalPasses(ActiveModeId, ActiveMissionId);
  SetStarRating(ActiveModeId, ActiveMissionId, LastStarRating, false);
  // Comes after the steps that read the mission and its ids. A completion cleans up the level
  // itself, while a failure leaves that to its screen's hook.
  if (GameManager::Instance) GameManager::Instance->CleanupLevel();
}

void MissionManager::MissionFailed(const std::string& CustomFailMessage) {
  MissionData* mission = GetMissionData();
  // Without mission data there is no type to choose a text by, so the caller's message is shown as
  // it is, even when empty.
  const std::string message = mission ? GetFailEndMessage(*mission, CustomFailMessage) : CustomFailMessage;
  MissionEndScreenTime = 0.0f;
  MissionEndState = MissionEndStates::Failed;
  SetAllActive(MissionEndDisableOverlays, true);
  for (engine::Label* label : EndMessages)
    if (label) label->SetText(message);
  PlayAll(MessageTweens);
  // Counted before the screen is shown, because that screen's hook leaves the level.
  IncTotalFails(ActiveModeId, ActiveMissionId);
  // The failed screen's own hook leaves the level once it is on top.
  if (ScreenManager::Instance) ScreenManager::Instance->SetScreen(ScreenType::MissionFailed, true, true);
}

void MissionManager::UpdateResultsCountdown(float RealDeltaTime) {
  // The cap keeps the bar from growing past its container on a long frame. After 2 seconds the
  // fraction is 0.4.
  MissionEndScreenTime = std::min(kResultsSeconds, MissionEndScreenTime + RealDeltaTime);
  const float fraction = MissionEndScreenTime / kResultsSeconds;
  for (engine::Widget* bar : MissionEndProgressBar) {
    if (!bar) continue;
    // The bar's right edge is placed as a fraction of the widget its left edge is anchored to; a
    // bar without such an anchor uses its parent's widget, and one with neither is skipped.
    engine::Widget* container = bar->Anchor(engine::UiSide::Left).target.Get();
    if (!container && bar->transform().Parent())
      container = bar->transform().Parent()->gameObject().GetComponent<engine::Widget>();
    if (!container) continue;
    bar->SetAnchor(engine::UiSide::Right, container, fraction, 0.0f);
    bar->UpdateAnchors();
  }
  // The elapsed time stays at its limit here. MissionComplete and MissionFailed set it back to
  // zero for the next count-down.
  if (MissionEndScreenTime >= kResultsSeconds) {
    SetAllActive(MissionEndDisableOverlays, false);
    MissionEndState = MissionEndStates::None;
  }
}

// Chooses the text by mission type and then by the last star rating, and adds the time hint where
// there is one. It reads members set by MissionComplete, so it gives the right text only after the
// run has been rated.
std::string MissionManager::GetSuccessEndMessage(const MissionData& ActiveMissionData) {
  const int stars = LastStarRating;
  std::string text;
  // A rating outside 1 to 3 leaves the text empty.
  auto pick = [&](const char* three, const char* two, const char* one) {
    text = stars == 3 ? three : stars == 2 ? two : stars == 1 ? one : "";
  };
  switch (ActiveMissionData.MissionType) {
    case Types::Collect:
      pick("[b]Great job![/b] You collected all the pickups really fast and earned [FFFF00][b]3 stars[/b][-]!",
           "[b]Tip:[/b] Collect the pickups [FFFF00][b]faster[/b][-] to earn [FFFF00][b]more stars[/b][-]!",
           "[b]Tip:[/b] Look for the [FFFF00][b]light beams[/b][-] to help find the pickups faster and earn "
           "[FFFF00][b]more stars[/b][-]!");
      break;
    case Types::FollowFar: {
      // One and two stars share this tip, so it is passed for both.
      const char* tip = "[b]Tip:[/b] Keep your distance in the [FFFF00][b]good zone[/b][-] to earn [FFFF00][b]more "
                        "stars[/b][-]!";
      pick("[b]Good work![/b] You followed the [FFFF00][b]target vehicle[/b][-] at a good distance and didn't arouse "
           "suspicion earning [FFFF00][b]3 stars[/b][-]!",
           tip, tip);
      break;
    }
    case Types::FollowDestroy: {
      const char* tip =
          "[b]Tip:[/b] Capture the suspect [FFFF00][b]faster[/b][-] to earn [FFFF00][b]more stars[/b][-]!";
      pick("[b]Perfect![/b] You took down the suspect [FFFF00][b]amazingly quickly[/b][-] and earned [FFFF00][b]3 "
           "stars[/b][-]!",
           tip, tip);
      break;
    }
    case Types::FollowNear: {
      const char* tip = "[b]Tip:[/b] Stay closer to the [FFFF00][b]target vehicle[/b][-] to earn [FFFF00][b]more "
                        "stars[/b][-]!";
      pick("[b]Good job![/b] You stuck close with the [FFFF00][b]target vehicle[/b][-] and earned [FFFF00][b]3 "
           "stars[/b][-]!",
           tip, tip);
      break;
    }
    case Types::DriveToDestination:
      pick("[b]Nice work![/b] You reached the destination quickly and earned [FFFF00][b]3 stars[/b][-]!",
           "[b]Tip:[/b] Reach the destination [FFFF00][b]faster[/b][-] to earn [FFFF00][b]more stars[/b][-]!",
           "[b]Tip:[/b] Use the [FFFF00][b]GPS arrow[/b][-] to help reach the destination faster and earn "
           "[FFFF00][b]more stars[/b][-]!");
      break;
    case Types::Escort: {
      const char* tip = "[b]Tip:[/b] Stay closer to the [FFFF00][b]escorted vehicle[/b][-] to earn [FFFF00][b]more "
                        "stars[/b][-]!";
      pick("[b]Awesome![/b] You stuck close with the [FFFF00][b]escorted vehicle[/b][-] and earned [FFFF00][b]3 "
           "stars[/b][-]!",
           tip, tip);
      break;
    }
  }
  // Zero means no faster time to suggest. A value of 3.456 is shown as 3.46 seconds.
  if (LastTimeNeededForBetterStarRating > 0.0f)
    text += "\n\nIf you finished [FFFF00]" + Seconds(LastTimeNeededForBetterStarRating) +
            "[-] seconds faster you would've earned an extra star!";
  return text;
}

std::string MissionManager::GetFailEndMessage(const MissionData& ActiveMissionData,
                                              const std::string& CustomEndMessage) {
  // A message from the caller, which knows the actual cause, takes the place of the general one
  // for the mission type.
  if (!CustomEndMessage.empty()) return CustomEndMessage;
  switch (ActiveMissionData.MissionType) {
    case Types::Collect:
      return "[b][FF0000]Mission failed![-][/b]\n\nLook around for the [FFFF00][b]light beams[/b][-] to find the "
             "pickups and drive through them to collect them!";
    case Types::FollowFar:
      return "[b][FF0000]You spooked the suspect![-][/b]\n\nDon't get too close or too far from the "
             "[FFFF00][b]target vehicle[/b][-]! Keep the spook meter centered in the green zone!";
    case Types::FollowDestroy:
      return "[b][FF0000]You lost the suspect![-][/b]\n\nDon't let the [FFFF00][b]suspect vehicle[/b][-] get away! "
             "Smash into them to damage their vehicle. Once their health drops to 0% the vehicle will stop!";
    case Types::FollowNear:
      return "[b][FF0000]You lost the suspect![-][/b]\n\nStay close to the [FFFF00][b]target vehicle[/b][-]! If you "
             "get too far away you will fail!";
    case Types::DriveToDestination:
      return "[b][FF0000]You drove the wrong way![-][/b]\n\nFollow the [FFFF00][b]GPS arrow[/b][-] to the "
             "destination!";
    case Types::Escort:
      return "[b][FF0000]You drove too far from the vehicle![-][/b]\n\nYour objective was to [FFFF00][b]follow the "
             "vehicle to its destination[/b][-]!";
  }
  // Reached only for a type without a case above, and gives an empty message.
  return {};
}

// ---- retry and next ----

void MissionManager::NextLevel() {
  // An unknown mode counts as having no missions, so it ends in the message below instead of
  // indexing past the list.
  const int count = ActiveModeId >= 0 && ActiveModeId < static_cast<int>(Modes.size())
                        ? static_cast<int>(Modes[static_cast<size_t>(ActiveModeId)].Missions.size())
                        : 0;
  // With 10 missions, id 8 goes on to 9, while id 9 is the last and shows the message.
  if (ActiveMissionId + 1 >= count) {
    if (MessagePopupManager::Instance)
      MessagePopupManager::Instance->ShowMessage(
          "More levels coming soon!",
          "[FFFF00]The next level is not yet available![-]\nWe're adding more missions in future updates but for now "
          "you'll have to play another level!");
    return;
  }
  if (GameManager::Instance) GameManager::Instance->StartLevel(ActiveModeId, ActiveMissionId + 1);
}

void MissionManager::RetryLevel() {
  if (GameManager::Instance) GameManager::Instance->StartLevel(ActiveModeId, ActiveMissionId);
}

// ---- report ----

std::string MissionManager::StateJson() {
  // Without mission data the keys are still written, with an empty name, type None, map -1 and no
  // vehicle, so a reader finds the same top-level fields either way.
  const MissionData* mission = GetMissionData();
  std::string out = "{\"mode\":" + std::to_string(ActiveModeId) + ",\"id\":" + std::to_string(ActiveMissionId);
  out += ",\"name\":" + JsonText(mission ? mission->MissionName : "");
  out += ",\"type\":" + JsonText(mission ? TypeName(mission->MissionType) : "None");
  out += ",\"map\":" + std::to_string(mission ? mission->MapId : -1);
  out += ",\"state\":" + JsonText(EndStateName(MissionEndState));
  out += std::string(",\"inMission\":") + (IsActiveInMission ? "true" : "false");
  out += std::string(",\"freeplay\":") + (IsActiveFreeplay ? "true" : "false");
  out += ",\"stars\":" + std::to_string(LastStarRating);
  // The saved rating is looked up separately from the last run's stars above, so the two can
  // differ.
  out += ",\"savedStars\":" + std::to_string(GetStarRating());
  out += ",\"elapsed\":" + JsonNumber(ActiveTimeInMission);
  out += ",\"score\":" + JsonNumber(ActiveMissionScorePercent);
  out += ",\"targetDistance\":" + JsonNumber(ActiveMissionTargetDistance);
  int active = 0;
  // A collected pickup switches itself off but its entry still counts as spawned, so the active
  // ones are those left to find.
  if (mission)
    for (const auto& item : mission->ActiveItems)
      if (item && item->ActiveSelf()) ++active;
  out += ",\"pickups\":{\"spawned\":" + std::to_string(mission ? mission->ActiveItems.size() : 0) +
         ",\"remaining\":" + std::to_string(active) + ",\"collected\":" + std::to_string(ActiveMissionItemsCollected) +
         "}";
  const NavAgentTest* ai = mission ? mission->ActiveAIVehicle.Get() : nullptr;
  // The vehicle may be absent even with a mission; the key is then written as null.
  if (ai) {
    const engine::Vec3 p = ai->transform().Position();
    out += ",\"ai\":{\"x\":" + JsonNumber(p.x) + ",\"y\":" + JsonNumber(p.y) + ",\"z\":" + JsonNumber(p.z) +
           ",\"damage\":" + JsonNumber(ai->DamageAmount) +
           ",\"reachedDestination\":" + (ai->HasReachedDestination ? "true" : "false") + "}";
  } else {
    out += ",\"ai\":null";
  }
  return out + "}";
}
