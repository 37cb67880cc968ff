// The catalogue half of the mission manager: records, type colours, the
// saved statistics of every mission, the star totals and the star rule.
// Running a mission is in MissionRun.cpp, its end in MissionEnd.cpp.
#include "missions/MissionManager.h"

#include "game/ScreenManager.h"
#include "persistence/SaveDataManager.h"

// Answers questions about the mission catalogue and keeps the saved statistics that go with it.
// Catalogue records come from `Modes` and progress from the save manager's `PlayerModes`; both are
// indexed by the same mode and mission pair, so the two must keep the same order. The getters and
// counters go through the bounds-checked lookups GetMissionData and GetMissionStore, and the
// overloads without arguments pass on the active pair. A changed counter or rating is saved at
// once, and SetActiveMission both selects a mission and counts the attempt.
MissionManager* MissionManager::Instance = nullptr;

void MissionManager::Awake() {
  // The first manager to wake keeps the slot, and OnDestroy clears it only for that one, so a
  // duplicate can come and go without disturbing it.
  if (!Instance) Instance = this;
}

void MissionManager::Start() {
  if (ScreenManager::Instance) ScreenManager::Instance->GenerateMissionSelect();
}

void MissionManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

engine::Color MissionManager::TypeColour(MissionTypes Type) {
  constexpr float a = 0.51f;
  switch (Type) {
    case MissionTypes::Collect: return {1.0f, 0.78f, 0.31f, a};
    case MissionTypes::FollowFar: return {1.0f, 0.31f, 0.98f, a};
    case MissionTypes::FollowDestroy: return {1.0f, 0.31f, 0.31f, a};
    case MissionTypes::FollowNear: return {0.31f, 0.71f, 1.0f, a};
    case MissionTypes::DriveToDestination: return {0.12f, 1.0f, 0.1f, a};
    case MissionTypes::Escort: return {1.0f, 1.0f, 0.0f, a};
  }
  // Reached only by a value outside the enumeration, which comes out fully opaque, unlike the
  // tints above.
  return {1.0f, 1.0f, 1.0f, 1.0f};
}

const char* MissionManager::TypeName(MissionTypes Type) {
  switch (Type) {
    case MissionTypes::Collect: return "Collect";
    case MissionTypes::FollowFar: return "FollowFar";
    case MissionTypes::FollowDestroy: return "FollowDestroy";
    case MissionTypes::FollowNear: return "FollowNear";
    case MissionTypes::DriveToDestination: return "DriveToDestination";
    case MissionTypes::Escort: return "Escort";
  }
  return "Unknown";
}

const char* MissionManager::EndStateName(MissionEndStates State) {
  switch (State) {
    case MissionEndStates::Completed: return "Completed";
    case MissionEndStates::Failed: return "Failed";
    case MissionEndStates::None: return "None";
  }
  return "None";
}

// Must agree with UpdateObjectiveBar: the types left out here, FollowFar, FollowNear and Escort,
// are the ones whose lowest distance score it records. A type in neither place would keep the
// starting score of 1, which RateRun turns into three stars.
bool MissionManager::IsTimeRated(MissionTypes Type) {
  return Type == MissionTypes::Collect || Type == MissionTypes::FollowDestroy ||
         Type == MissionTypes::DriveToDestination;
}

// With limits of 60 and 40 seconds, a time of 38 earns 3 stars, 50 earns 2 with `TimeNeeded` 10,
// and 75 earns 1 with `TimeNeeded` 15. For the score-based types a score of 0.2 earns 2.
int MissionManager::RateRun(const MissionData& Mission, float Time, float Score, float& TimeNeeded) {
  TimeNeeded = 0.0f;
  if (!IsTimeRated(Mission.MissionType)) {
    if (Score >= 0.3f) return 3;
    if (Score >= 0.15f) return 2;
    return 1;
  }
  // An authored record may lack entries; a missing limit is never met.
  const auto& limits = Mission.TimesForStarRewards;
  const float two = limits.size() > 0 ? limits[0] : 0.0f;
  const float three = limits.size() > 1 ? limits[1] : 0.0f;
  // The tighter limit is tested first, because a time that meets it also meets the looser one and
  // would otherwise stop at 2 stars.
  if (Time <= three) return 3;
  if (Time <= two) {
    TimeNeeded = Time - three;
    return 2;
  }
  TimeNeeded = Time - two;
  return 1;
}

// ---- catalogue queries ----

MissionData* MissionManager::GetMissionData(int ModeId, int MissionId) {
  if (ModeId < 0 || ModeId >= static_cast<int>(Modes.size())) return nullptr;
  auto& missions = Modes[static_cast<size_t>(ModeId)].Missions;
  if (MissionId < 0 || MissionId >= static_cast<int>(missions.size())) return nullptr;
  // Points into the `Modes` vectors, so the result is good only until one of them is resized.
  return &missions[static_cast<size_t>(MissionId)];
}
MissionData* MissionManager::GetMissionData() { return GetMissionData(ActiveModeId, ActiveMissionId); }

// The stores are grown to the catalogue when the saves load; a store that is
// still missing (no save manager, a block that could not be grown) reads as
// a fresh record and is never indexed.
MissionStore* MissionManager::GetMissionStore(int ModeId, int MissionId) {
  SaveDataManager* saves = SaveDataManager::Instance;
  if (!saves || ModeId < 0 || ModeId >= static_cast<int>(saves->PlayerModes.size())) return nullptr;
  auto& missions = saves->PlayerModes[static_cast<size_t>(ModeId)].Missions;
  if (MissionId < 0 || MissionId >= static_cast<int>(missions.size())) return nullptr;
  return &missions[static_cast<size_t>(MissionId)];
}
MissionStore* MissionManager::GetMissionStore() { return GetMissionStore(ActiveModeId, ActiveMissionId); }

namespace {

void SaveModes() {
  if (SaveDataManager::Instance) SaveDataManager::Instance->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Modes);
}

}  // namespace

bool MissionManager::GetIsMissionCompleted(int ModeId, int MissionId) {
  const MissionStore* store = GetMissionStore(ModeId, MissionId);
  return store && store->IsCompleted;
}
bool MissionManager::GetIsMissionCompleted() { return GetIsMissionCompleted(ActiveModeId, ActiveMissionId); }
int MissionManager::GetTotalPasses(int ModeId, int MissionId) {
  const MissionStore* store = GetMissionStore(ModeId, MissionId);
  return store ? store->TotalPasses : 0;
}
int MissionManager::GetTotalPasses() { return GetTotalPasses(ActiveModeId, ActiveMissionId); }
int MissionManager::GetTotalFails(int ModeId, int MissionId) {
  const MissionStore* store = GetMissionStore(ModeId, MissionId);
  return store ? store->TotalFails : 0;
}
int MissionManager::GetTotalFails() { return GetTotalFails(ActiveModeId, ActiveMissionId); }
int MissionManager::GetTotalAttempts(int ModeId, int MissionId) {
  const MissionStore* store = GetMissionStore(ModeId, MissionId);
  return store ? store->TotalAttempts : 0;
}
int MissionManager::GetTotalAttempts() { return GetTotalAttempts(ActiveModeId, ActiveMissionId); }
int MissionManager::GetStarRating(int ModeId, int MissionId) {
  const MissionStore* store = GetMissionStore(ModeId, MissionId);
  return store ? store->StarRating : 0;
}
int MissionManager::GetStarRating() { return GetStarRating(ActiveModeId, ActiveMissionId); }

engine::Color MissionManager::GetMissionColour(int ModeId, int MissionId) {
  const MissionData* mission = GetMissionData(ModeId, MissionId);
  return mission ? TypeColour(mission->MissionType) : engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
}
engine::Color MissionManager::GetMissionColour() { return GetMissionColour(ActiveModeId, ActiveMissionId); }

// Walks the catalogue and not the save: stores beyond the catalogue's end add nothing, and a
// mission without a store adds 0.
int MissionManager::GetObtainedStarCount(int ModeId) {
  if (ModeId < 0 || ModeId >= static_cast<int>(Modes.size())) return 0;
  int total = 0;
  const int count = static_cast<int>(Modes[static_cast<size_t>(ModeId)].Missions.size());
  for (int i = 0; i < count; ++i) total += GetStarRating(ModeId, i);
  return total;
}

int MissionManager::GetObtainedStarCount() {
  int total = 0;
  for (int m = 0; m < static_cast<int>(Modes.size()); ++m) total += GetObtainedStarCount(m);
  return total;
}

int MissionManager::GetMassTotalAttempts() {
  int total = 0;
  for (int m = 0; m < static_cast<int>(Modes.size()); ++m) {
    const int count = static_cast<int>(Modes[static_cast<size_t>(m)].Missions.size());
    for (int i = 0; i < count; ++i) total += GetTotalAttempts(m, i);
  }
  return total;
}

bool MissionManager::HasAttemptedAnyMissions() {
  // The total visits every mission, so it is taken once and kept. Code that resets TotalAttempts
  // must also clear this flag, or the old answer stays.
  if (!HasCachedAnyMissionsBeenSet) {
    CachedHasAttemptedAnyMissions = GetMassTotalAttempts() > 0;
    HasCachedAnyMissionsBeenSet = true;
  }
  return CachedHasAttemptedAnyMissions;
}

// ---- statistics ----

void MissionManager::IncTotalAttempts(int ModeId, int MissionId) {
  if (MissionStore* store = GetMissionStore(ModeId, MissionId)) {
    ++store->TotalAttempts;
    SaveModes();
  }
  // An attempt makes the answer true without a recount. This holds even when no store was found
  // and nothing could be saved.
  CachedHasAttemptedAnyMissions = true;
  HasCachedAnyMissionsBeenSet = true;
}
void MissionManager::IncTotalAttempts() { IncTotalAttempts(ActiveModeId, ActiveMissionId); }

void MissionManager::IncTotalPasses(int ModeId, int MissionId) {
  if (MissionStore* store = GetMissionStore(ModeId, MissionId)) {
    ++store->TotalPasses;
    SaveModes();
  }
}
void MissionManager::IncTotalPasses() { IncTotalPasses(ActiveModeId, ActiveMissionId); }

void MissionManager::IncTotalFails(int ModeId, int MissionId) {
  if (MissionStore* store = GetMissionStore(ModeId, MissionId)) {
    ++store->TotalFails;
    SaveModes();
  }
}
void MissionManager::IncTotalFails() { IncTotalFails(ActiveModeId, ActiveMissionId); }

void MissionManager::SetStarRating(int ModeId, int MissionId, int NewRating, bool ForceOverwrite) {
  MissionStore* store = GetMissionStore(ModeId, MissionId);
  if (!store) return;
  // A rating only goes up unless forced: with 3 stored, a new 2 or 3 returns here, without a save
  // or a screen refresh.
  if (store->StarRating >= NewRating && !ForceOverwrite) return;
  store->StarRating = NewRating;
  SaveModes();
  if (ScreenManager::Instance) ScreenManager::Instance->UpdateMissionSelect(false);
}

// Leaves ActiveMissionId as it was, so the pair may lie past the end of a shorter mode; the
// lookups then return null.
void MissionManager::SetActiveMode(int ModeId) { ActiveModeId = ModeId; }

void MissionManager::SetActiveMission(int ModeId, int MissionId) {
  ActiveModeId = ModeId;
  ActiveMissionId = MissionId;
  // The attempt is counted on selection and not in OnMissionStart, so selecting the same mission
  // twice counts two attempts.
  IncTotalAttempts(ModeId, MissionId);
}

bool MissionManager::IsCarBlacklisted(int VehicleId) {
  const MissionData* mission = GetMissionData();
  // Without an active mission, or with an empty list, no vehicle is blacklisted.
  if (!mission) return false;
  for (int32_t id : mission->BlacklistedTrafficPrefabIds)
    if (id == VehicleId) return true;
  return false;
}
