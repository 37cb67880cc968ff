#include "game/GameManager.h"

#include "world/MapInit.h"

GameManager* GameManager::Instance = nullptr;

void GameManager::Awake() {
  if (Instance) return;  // the first game manager stays
  Instance = this;
  MapInit::MapObjectsTarget = &MapObjects;
}

void GameManager::OnDestroy() {
  if (Instance != this) return;
  Instance = nullptr;
  if (MapInit::MapObjectsTarget == &MapObjects) MapInit::MapObjectsTarget = nullptr;
}

void GameManager::Start() {}
void GameManager::Update() {}

void GameManager::StartLevel(int MapId) {}
void GameManager::StartLevel(int ModeId, int MissionId) {}
void GameManager::EnterGame() {}
void GameManager::CleanupLevel() {}

void GameManager::SetPausedState(bool PauseState) {}
void GameManager::TogglePausedState() { SetPausedState(!IsPaused); }
void GameManager::SetMutedState(bool MutedState) {}
void GameManager::SetControlMethod(ControlMethods InMethod) { SelectedControlMethod = InMethod; }
void GameManager::SetTouchUIMode() {}
void GameManager::SetControllerUIMode() {}
void GameManager::SetIngameBikeSelectFlashState(bool IsFlashing) {}

void GameManager::CarDestroyed() {}
void GameManager::SeamlessTeleport(engine::Vec3 MovementAmount) {}
void GameManager::AlignSpawnZonesWithGround() {}

engine::Routine GameManager::LoadMaps() { co_return; }
engine::Routine GameManager::SetMap(int MapID) {
  ActiveMapID = MapID;
  co_return;
}

void GameManager::SetBackscreenState(bool BackscreenState) {}
void GameManager::ToggleBackscreen() { SetBackscreenState(!IsBackscreenOpen); }
void GameManager::CloseBikeSelectAction() {}
void GameManager::GoLevelSelect() {}
void GameManager::GoMissionSelect() {}
void GameManager::GoLevelSelect5Fails() {}
void GameManager::OpenRateLink() {}
void GameManager::GoBikeSelectAfterAsked() {}
void GameManager::NoBikeSelectAfterAsked() {}
void GameManager::GoMissionSelectAfterAsked() {}
void GameManager::NoMissionSelectAfterAsked() {}
