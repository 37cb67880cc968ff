#include "missions/MissionManager.h"

#include "persistence/SaveDataManager.h"

MissionManager* MissionManager::Instance = nullptr;

void MissionManager::Awake() {
  if (!Instance) Instance = this;
}

void MissionManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void MissionManager::Update() {}

MissionData* MissionManager::GetMissionData(int ModeId, int MissionId) {
  if (ModeId < 0 || ModeId >= static_cast<int>(Modes.size())) return nullptr;
  auto& missions = Modes[static_cast<size_t>(ModeId)].Missions;
  if (MissionId < 0 || MissionId >= static_cast<int>(missions.size())) return nullptr;
  return &missions[static_cast<size_t>(MissionId)];
}
MissionData* MissionManager::GetMissionData() { return GetMissionData(ActiveModeId, ActiveMissionId); }

MissionStore* MissionManager::GetMissionStore(int ModeId, int MissionId) {
  SaveDataManager* saves = SaveDataManager::Instance;
  if (!saves || ModeId < 0 || ModeId >= static_cast<int>(saves->PlayerModes.size())) return nullptr;
  auto& missions = saves->PlayerModes[static_cast<size_t>(ModeId)].Missions;
  if (MissionId < 0 || MissionId >= static_cast<int>(missions.size())) return nullptr;
  return &missions[static_cast<size_t>(MissionId)];
}
MissionStore* MissionManager::GetMissionStore() { return GetMissionStore(ActiveModeId, ActiveMissionId); }

bool MissionManager::GetIsMissionCompleted(int ModeId, int MissionId) { return false; }
bool MissionManager::GetIsMissionCompleted() { return GetIsMissionCompleted(ActiveModeId, ActiveMissionId); }
int MissionManager::GetTotalPasses(int ModeId, int MissionId) { return 0; }
int MissionManager::GetTotalPasses() { return GetTotalPasses(ActiveModeId, ActiveMissionId); }
int MissionManager::GetTotalFails(int ModeId, int MissionId) { return 0; }
int MissionManager::GetTotalFails() { return GetTotalFails(ActiveModeId, ActiveMissionId); }
int MissionManager::GetTotalAttempts(int ModeId, int MissionId) { return 0; }
int MissionManager::GetTotalAttempts() { return GetTotalAttempts(ActiveModeId, ActiveMissionId); }
int MissionManager::GetStarRating(int ModeId, int MissionId) { return 0; }
int MissionManager::GetStarRating() { return GetStarRating(ActiveModeId, ActiveMissionId); }
engine::Color MissionManager::GetMissionColour(int ModeId, int MissionId) { return {1.0f, 1.0f, 1.0f, 1.0f}; }
engine::Color MissionManager::GetMissionColour() { return GetMissionColour(ActiveModeId, ActiveMissionId); }
int MissionManager::GetObtainedStarCount(int ModeId) { return 0; }
int MissionManager::GetObtainedStarCount() { return 0; }
int MissionManager::GetMassTotalAttempts() { return 0; }
bool MissionManager::HasAttemptedAnyMissions() { return false; }
void MissionManager::IncTotalAttempts(int ModeId, int MissionId) {}
void MissionManager::IncTotalAttempts() { IncTotalAttempts(ActiveModeId, ActiveMissionId); }
void MissionManager::IncTotalPasses(int ModeId, int MissionId) {}
void MissionManager::IncTotalPasses() { IncTotalPasses(ActiveModeId, ActiveMissionId); }
void MissionManager::IncTotalFails(int ModeId, int MissionId) {}
void MissionManager::IncTotalFails() { IncTotalFails(ActiveModeId, ActiveMissionId); }
void MissionManager::SetStarRating(int ModeId, int MissionId, int NewRating, bool ForceOverwrite) {}
void MissionManager::SetActiveMode(int ModeId) { ActiveModeId = ModeId; }
void MissionManager::SetActiveMission(int ModeId, int MissionId) {
  ActiveModeId = ModeId;
  ActiveMissionId = MissionId;
}
bool MissionManager::IsCarBlacklisted(int VehicleId) { return false; }

void MissionManager::OnMissionStart() {}
void MissionManager::UpdateObjectiveBar() {}
void MissionManager::GetTargetValues(float& TargetDistance, float& TargetDirection) {
  TargetDistance = 0.0f;
  TargetDirection = 0.0f;
}
void MissionManager::GetTargetValues(float& TargetDistance) { TargetDistance = 0.0f; }
void MissionManager::ShowMissionBrief(const std::string& Message) {}
void MissionManager::HideMissionBrief(bool DoFade) {}
void MissionManager::ShowArrow() {}
void MissionManager::HideArrow(bool DoFade) {}
void MissionManager::ShowObjectiveMeter() {}
void MissionManager::HideObjectiveMeter(bool DoFade) {}
void MissionManager::OnMissionEnd() {}
void MissionManager::OnMissionComplete(bool DoSlowMotion) { IsActiveInMission = false; }
void MissionManager::OnMissionFailed(bool DoSlowMotion, const std::string& CustomFailMessage) {
  IsActiveInMission = false;
}

void MissionManager::OnCollectableCollected() {}
int MissionManager::GetClosestCollectable() { return -1; }

engine::Routine MissionManager::FadeOutLevelComplete(bool DoSlowMotion) { co_return; }
engine::Routine MissionManager::FadeOutLevelFailed(bool DoSlowMotion, std::string CustomFailMessage) { co_return; }
void MissionManager::MissionComplete() {}
void MissionManager::MissionFailed(const std::string& CustomFailMessage) {}
std::string MissionManager::GetSuccessEndMessage(const MissionData& ActiveMissionData) { return {}; }
std::string MissionManager::GetFailEndMessage(const MissionData& ActiveMissionData,
                                              const std::string& CustomEndMessage) {
  return {};
}
void MissionManager::NextLevel() {}
void MissionManager::RetryLevel() {}
