/*
 * Works off screen requests through one queue and keeps a stack of the screens shown. SetScreen
 * appends a request and starts the ProcessQueue routine if none is at work; the routine switches
 * the requested object on, the others off if asked, then calls LogScreen. LogScreen puts the
 * screen on top of the stack and handles the one-time effects of two screens. HideScreen goes
 * round the queue and acts at once.
 */
#include "game/ScreenManager.h"

#include "engine/core/GameObject.h"
#include "game/GameManager.h"
#include "game/MessagePopupManager.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"

ScreenManager* ScreenManager::Instance = nullptr;

void ScreenManager::Awake() {
  // The first instance to wake keeps the slot; OnDestroy clears it only for that one, so a
  // duplicate going away does no harm to it.
  if (!Instance) Instance = this;
}

void ScreenManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ScreenManager::Start() {}

const char* ScreenManager::ScreenName(ScreenType Screen) {
  switch (Screen) {
    case ScreenType::Loading: return "Loading";
    case ScreenType::Ingame: return "Ingame";
    case ScreenType::Pause: return "Pause";
    case ScreenType::Backscreen: return "Backscreen";
    case ScreenType::ControlSelect: return "ControlSelect";
    case ScreenType::LevelSelect: return "LevelSelect";
    case ScreenType::BikeSelect: return "BikeSelect";
    case ScreenType::MissionSelect: return "MissionSelect";
    case ScreenType::MissionComplete: return "MissionComplete";
    case ScreenType::MissionFailed: return "MissionFailed";
    case ScreenType::Options: return "Options";
    // With no default case, compilers can warn when a new screen is added without a name here.
    case ScreenType::Unknown: break;
  }
  return "Unknown";
}

engine::GameObject* ScreenManager::ScreenObject(ScreenType Screen) const {
  const int index = static_cast<int>(Screen);
  // The range is tested on the signed index, since a negative one cast to size_t would turn into a
  // huge value. A ScreenObj list shorter than the enum yields null too.
  if (index < 0 || index >= static_cast<int>(ScreenObj.size()) || Screen == ScreenType::Unknown) return nullptr;
  return ScreenObj[static_cast<size_t>(index)];
}

void ScreenManager::SetScreen(ScreenType RequestedScreen, bool CloseOthers, bool analyticsLog) {
  if (!IsActiveAndEnabled()) return;  // not in a running scene: no queue can run
  ScreenQueueList.emplace_back(RequestedScreen, CloseOthers);
  // The request being handled stays in the list until it is finished, so a size of 1 means no
  // routine is running. Starting one at size 2 would have two routines working the same head.
  if (ScreenQueueList.size() == 1) StartRoutine(ProcessQueue(analyticsLog));
}

engine::Routine ScreenManager::ProcessQueue(bool analyticsLog) {
  // One routine works the whole queue, head by head, so requests made while
  // it runs are handled in order after the earlier ones.
  for (;;) {
    isProcessingScreens = true;
    if (ScreenQueueList.empty()) {
      isProcessingScreens = false;
      co_return;
    }
    co_await engine::NextFrame();
    // Copied out, because a SetScreen call during the waits below can grow the vector and move its
    // entries.
    const ScreenType requested = ScreenQueueList.front().Type;
    const bool closeOthers = ScreenQueueList.front().CloseOthers;
    if (requested != ScreenType::Backscreen && BikeSelectionBikes)
      BikeSelectionBikes->SetActive(requested == ScreenType::BikeSelect);
    co_await engine::NextFrame();
    // Switched on before the others go off, so the change passes through frames with both shown
    // rather than none.
    if (engine::GameObject* screen = ScreenObject(requested)) screen->SetActive(true);
    co_await engine::NextFrame();
    if (closeOthers) {
      for (size_t i = 0; i < ScreenObj.size(); ++i) {
        engine::GameObject* other = ScreenObj[i];
        // Screens already off cost no frame. With two others open, a request takes six waits:
        // three before this loop, two in it and one after. Unknown matches no screen's index, so
        // with closeOthers it switches all of them off.
        if (static_cast<int>(i) == static_cast<int>(requested) || !other || !other->ActiveSelf()) continue;
        other->SetActive(false);
        co_await engine::NextFrame();
      }
    }
    co_await engine::NextFrame();
    if (analyticsLog) LogScreen(requested);
    // Removed only now, after the last wait, so that requests arriving meanwhile queue up behind
    // it instead of starting a second routine.
    ScreenQueueList.erase(ScreenQueueList.begin());
    if (ScreenQueueList.empty()) {
      isProcessingScreens = false;
      co_return;
    }
  }
}

void ScreenManager::HideScreen(ScreenType RequestedScreen, bool analyticsLog) {
  engine::GameObject* screen = ScreenObject(RequestedScreen);
  if (!screen || !screen->ActiveSelf()) return;
  screen->SetActive(false);
  if (ActiveScreens.empty()) return;
  ActiveScreens.pop_back();
  if (analyticsLog && !ActiveScreens.empty()) LogScreen(ActiveScreens.back());
}

// Asks the object itself, while IsScreenTopmost asks the stack; between the switch-on and
// LogScreen a screen is active but not yet topmost.
bool ScreenManager::IsScreenActive(ScreenType Screen) const {
  const engine::GameObject* screen = ScreenObject(Screen);
  return screen && screen->ActiveSelf();
}

bool ScreenManager::IsScreenTopmost(ScreenType Screen) const {
  return !ActiveScreens.empty() && ActiveScreens.back() == Screen;
}

ScreenType ScreenManager::GetTopmostScreen() const {
  return ActiveScreens.empty() ? ScreenType::Unknown : ActiveScreens.back();
}

// Reads the mission state and not the stack, so opening a menu over a level does not by itself
// change the answer.
bool ScreenManager::IsIngame() const {
  const MissionManager* missions = MissionManager::Instance;
  return missions && (missions->IsActiveFreeplay || missions->IsActiveInMission);
}

void ScreenManager::AddScreenToActiveOrBringToFront(ScreenType Screen) {
  // Erasing first keeps each screen in the stack once: LevelSelect added to [LevelSelect, Options]
  // gives [Options, LevelSelect].
  std::erase(ActiveScreens, Screen);
  ActiveScreens.push_back(Screen);
}

// SetScreen reaches the stack only through this call, so a routine started with analyticsLog false
// leaves the stack unchanged.
void ScreenManager::LogScreen(ScreenType Screen) {
  AddScreenToActiveOrBringToFront(Screen);
  SaveDataManager* saves = SaveDataManager::Instance;
  if (Screen == ScreenType::BikeSelect) {
    if (saves && !saves->PlayerAnalytics.HasEverOpenedBikeSelect) {
      saves->PlayerAnalytics.HasEverOpenedBikeSelect = true;
      saves->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
    }
  } else if (Screen == ScreenType::MissionFailed) {
    MissionManager* missions = MissionManager::Instance;
    // Four fails offer nothing; the first MissionFailed at five or more does, and the saved flag
    // keeps the offer from coming again.
    if (missions && saves && missions->GetTotalFails() >= 5 && !saves->PlayerAnalytics.HasBeenToldAboutSkipping) {
      saves->PlayerAnalytics.HasBeenToldAboutSkipping = true;
      saves->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
      if (MessagePopupManager* popup = MessagePopupManager::Instance)
        popup->ShowQuestionMessage(
            "Having Trouble?",
            "If you're having trouble completing a mission you can skip it and play another level!",
            [] {
              // Runs when the player answers, possibly much later, so the manager is looked up
              // afresh.
              if (GameManager::Instance) GameManager::Instance->GoLevelSelect5Fails();
            },
            nullptr, "Go to level selection", "No thanks");
    }
    if (GameManager::Instance) GameManager::Instance->CleanupLevel();
  }
}
