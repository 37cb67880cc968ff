/*
 * Polls the popup and screen managers each frame, presses the button of an open popup and asks the
 * world to quit once a mission results screen is active. Popups are handled before the early
 * returns, so they are still answered in runs that don't end at results and after the quit
 * request.
 */
#include "game/autopilot/AutoplayRun.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "game/autopilot/Autopilot.h"

namespace {
constexpr float kPopupReadSeconds = 1.0f;
}  // namespace

AutoplayRun& AutoplayRun::Start(engine::World& world, bool endAtResults) {
  engine::GameObject* obj = world.CreateObject("Autoplay");
  auto* run = obj->AddComponent<AutoplayRun>();
  run->EndAtResults = endAtResults;
  return *run;
}

void AutoplayRun::Awake() {
  // An Autopilot already on the object is reused rather than doubled.
  Pilot = gameObject().GetComponent<Autopilot>();
  if (!Pilot) Pilot = gameObject().AddComponent<Autopilot>();
}

void AutoplayRun::Update() {
  AnswerPopup();
  if (ended_ || !EndAtResults) return;
  const ScreenManager* screens = ScreenManager::Instance;
  if (!screens) return;
  const bool complete = screens->IsScreenActive(ScreenType::MissionComplete);
  if (!complete && !screens->IsScreenActive(ScreenType::MissionFailed)) return;
  // Latched so that later updates neither log nor request the quit again.
  ended_ = true;
  engine::Log::Info(std::string("autoplay: the mission ") + (complete ? "was completed" : "failed") +
                    "; the run ends at its results screen");
  world().RequestQuit();
}

void AutoplayRun::AnswerPopup() {
  MessagePopupManager* popup = MessagePopupManager::Instance;
  if (!popup || !popup->isActive) {
    popupShownFor_ = 0.0f;
    return;
  }
  // Read for a moment, as a player would, then press its button: "no" where
  // there is a choice (stay in the ride, keep the mission), else the one button.
  popupShownFor_ += world().time().unscaledDeltaTime;
  // With frames of 0.25 s, the fourth reaches 1.0 and presses. Unscaled time keeps counting even
  // at a time scale of zero.
  if (popupShownFor_ < kPopupReadSeconds) return;
  // A popup still up, or a new one next frame, gets a full wait again.
  popupShownFor_ = 0.0f;
  const bool choice = popup->NoContainer && popup->NoContainer->ActiveSelf();
  engine::Log::Info(std::string("autoplay: a popup answered with its ") + (choice ? "\"no\"" : "only") + " button");
  if (choice)
    popup->OnNoClick();
  else
    popup->OnYesClick();
}
