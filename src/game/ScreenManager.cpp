#include "game/ScreenManager.h"

#include "missions/MissionManager.h"

ScreenManager* ScreenManager::Instance = nullptr;

void ScreenManager::Awake() {
  if (!Instance) Instance = this;
}

void ScreenManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ScreenManager::Start() {}

void ScreenManager::SetScreen(ScreenType RequestedScreen, bool CloseOthers, bool analyticsLog) {}
void ScreenManager::HideScreen(ScreenType RequestedScreen, bool analyticsLog) {}
bool ScreenManager::IsScreenActive(ScreenType Screen) const { return false; }

bool ScreenManager::IsScreenTopmost(ScreenType Screen) const {
  return !ActiveScreens.empty() && ActiveScreens.back() == Screen;
}

ScreenType ScreenManager::GetTopmostScreen() const {
  return ActiveScreens.empty() ? ScreenType::Unknown : ActiveScreens.back();
}

bool ScreenManager::IsIngame() const {
  const MissionManager* missions = MissionManager::Instance;
  return missions && (missions->IsActiveFreeplay || missions->IsActiveInMission);
}

void ScreenManager::AddScreenToActiveOrBringToFront(ScreenType Screen) {}
void ScreenManager::LogScreen(ScreenType Screen) {}
