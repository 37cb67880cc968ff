// MissionManager: owns the mission catalogue (modes, each an ordered list of
// missions, addressed everywhere by the pair mode index, mission index) and
// the player's progress through it, kept in the save data's mission stores.
// It runs the active mission: sets it up when its level has been entered,
// measures the player against its goal every frame, drives the mission HUD
// (brief, objective or spook meter, GPS arrow, movement hint), counts the
// pickups, and plays the end — slow motion, results screen with stars and a
// message, statistics — and removes what the mission spawned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

namespace engine {
class GameObject;
class Label;
class Sprite;
class Transform;
class Tween;
class Widget;
}  // namespace engine
class MissionStore;
class NavAgentTest;
struct MissionData;
struct ModeData;

class MissionManager : public engine::Component {
 public:
  enum class MissionTypes : int32_t {
    Collect = 0,
    FollowFar = 1,
    FollowDestroy = 2,
    FollowNear = 3,
    DriveToDestination = 4,
    Escort = 5,
  };
  enum class MissionEndStates : int32_t { Completed = 0, Failed = 1, None = 2 };

  // What the mission selection tints a button of each type with (alpha 0.51);
  // a value outside the enumeration is white.
  static engine::Color TypeColour(MissionTypes Type);
  static const char* TypeName(MissionTypes Type);
  static const char* EndStateName(MissionEndStates State);
  // Time-based types are rated on the time, the others on the lowest
  // distance score. Stars 1 to 3; `TimeNeeded` is how far the run was over
  // the next star's limit (0 at three stars and for score-based types).
  static bool IsTimeRated(MissionTypes Type);
  static int RateRun(const MissionData& Mission, float Time, float Score, float& TimeNeeded);

  static MissionManager* Instance;

  // ---- catalogue and progress ----
  std::vector<ModeData> Modes;
  int ActiveModeId = 0;
  int ActiveMissionId = 0;
  bool IsActiveFreeplay = false;
  int LastStarRating = 0;
  float LastTimeNeededForBetterStarRating = 0.0f;
  bool CachedHasAttemptedAnyMissions = false;
  bool HasCachedAnyMissionsBeenSet = false;

  // ---- run state ----
  bool IsActiveInMission = false;
  float ActiveTimeInMission = 0.0f;
  float ActiveMissionScorePercent = 1.0f;
  int ActiveMissionItemsCollected = 0;
  float ActiveMissionTargetDistance = 0.0f;
  float ActiveMissionInitialDistance = 0.0f;
  bool ActiveCollectFarFromItems = false;
  bool HasPlayerTouchedControlsInLevel = false;
  bool IsMovementTutorialActive = false;
  bool ArrowRelativeCamera = true;

  // ---- HUD (scene widgets) ----
  engine::Widget* MissionBriefContainer = nullptr;
  engine::Label* MissionBriefLabel = nullptr;
  engine::Widget* ObjectiveMeterContainer = nullptr;
  engine::Label* ObjectMeterLabel = nullptr;
  engine::Sprite* ObjectiveMeterInnerBar = nullptr;
  engine::Widget* SpookMeterObjectiveMeterContainer = nullptr;
  engine::Label* SpookMeterObjectiveMeterLabel = nullptr;
  engine::Sprite* SpookMeterObjectiveMeterInnerBar = nullptr;
  engine::Widget* ArrowContainer = nullptr;
  engine::Transform* ArrowTransform = nullptr;
  engine::Tween* ArrowTween = nullptr;
  engine::GameObject* MovementTutorialMessage = nullptr;
  engine::Label* MovementTutorialLabel = nullptr;
  bool IsMissionBriefWantedVisible = false;
  bool IsObjectMeterWantedVisible = false;
  bool IsArrowWantedVisible = false;

  // ---- end and rating ----
  MissionEndStates MissionEndState = MissionEndStates::None;
  float MissionEndScreenTime = 0.0f;
  std::vector<engine::GameObject*> MissionEndDisableOverlays;
  std::vector<engine::Widget*> MissionEndProgressBar;
  std::vector<engine::Tween*> Star0Tweens;
  std::vector<engine::Tween*> Star1Tweens;
  std::vector<engine::Tween*> Star2Tweens;
  std::vector<engine::Label*> EndMessages;
  std::vector<engine::Tween*> MessageTweens;

  // ---- catalogue queries (no arguments = the active mission) ----
  MissionData* GetMissionData(int ModeId, int MissionId);
  MissionData* GetMissionData();
  MissionStore* GetMissionStore(int ModeId, int MissionId);
  MissionStore* GetMissionStore();
  bool GetIsMissionCompleted(int ModeId, int MissionId);
  bool GetIsMissionCompleted();
  int GetTotalPasses(int ModeId, int MissionId);
  int GetTotalPasses();
  int GetTotalFails(int ModeId, int MissionId);
  int GetTotalFails();
  int GetTotalAttempts(int ModeId, int MissionId);
  int GetTotalAttempts();
  int GetStarRating(int ModeId, int MissionId);
  int GetStarRating();
  engine::Color GetMissionColour(int ModeId, int MissionId);
  engine::Color GetMissionColour();
  int GetObtainedStarCount(int ModeId);
  int GetObtainedStarCount();
  int GetMassTotalAttempts();
  bool HasAttemptedAnyMissions();
  void IncTotalAttempts(int ModeId, int MissionId);
  void IncTotalAttempts();
  void IncTotalPasses(int ModeId, int MissionId);
  void IncTotalPasses();
  void IncTotalFails(int ModeId, int MissionId);
  void IncTotalFails();
  void SetStarRating(int ModeId, int MissionId, int NewRating, bool ForceOverwrite);
  void SetActiveMode(int ModeId);
  void SetActiveMission(int ModeId, int MissionId);
  bool IsCarBlacklisted(int VehicleId);

  // ---- running a mission ----
  void OnMissionStart();
  void UpdateObjectiveBar();
  void GetTargetValues(float& TargetDistance, float& TargetDirection);
  void GetTargetValues(float& TargetDistance);
  void ShowMissionBrief(const std::string& Message);
  void HideMissionBrief(bool DoFade);
  void ShowArrow();
  void HideArrow(bool DoFade);
  void ShowObjectiveMeter();
  void HideObjectiveMeter(bool DoFade);
  void OnMissionEnd();
  void OnMissionComplete(bool DoSlowMotion);
  void OnMissionFailed(bool DoSlowMotion, const std::string& CustomFailMessage);

  // ---- pickups ----
  void OnCollectableCollected();
  int GetClosestCollectable();

  // ---- end and results ----
  engine::Routine FadeOutLevelComplete(bool DoSlowMotion);
  engine::Routine FadeOutLevelFailed(bool DoSlowMotion, std::string CustomFailMessage);
  void MissionComplete();
  void MissionFailed(const std::string& CustomFailMessage);
  std::string GetSuccessEndMessage(const MissionData& ActiveMissionData);
  std::string GetFailEndMessage(const MissionData& ActiveMissionData, const std::string& CustomEndMessage);
  void NextLevel();
  void RetryLevel();

  void Awake() override;
  // Starts the mission selection's build (once; the screen manager may have
  // started it already).
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }

  // ---- report ----
  // The running or last mission as one JSON object: mode, id, type, state
  // (the end state, "None" while running or after the results count-down),
  // stars of the last completion, elapsed seconds, whether a mission is
  // being evaluated, the pickups and the AI vehicle (null when there is none).
  std::string StateJson();
  // An end routine (the slow-motion run-down) is in progress.
  bool IsEndRunning() const { return endRunning_; }

 private:
  // One end per mission: the first of completion and failure wins.
  bool BeginEnd();
  // The run-down of game time shared by both ends: holds while the game is
  // paused, restores the time scale and the physics step before the results
  // are shown (whose level clean-up sets the menu's physics step).
  engine::Routine RunDown(float SpeedFactor);
  void FadeHud(float DeltaTime);
  void SetInnerBar(engine::Sprite* Bar, engine::Widget* Meter, float Fraction);
  void ShowMovementTutorial(const std::string& Text);
  void SpawnAIVehicle(MissionData& Mission);
  engine::Vec3 BikePosition() const;
  void UpdateMission(float DeltaTime);
  void CheckStrayedFromPickups();
  void UpdateResultsCountdown(float RealDeltaTime);
  // Stops a run-down whose level is being left, restoring the time scale.
  void AbortRunDown();
  void RestoreTime();

  MissionData* spawnedMission_ = nullptr;  // whose objects the clean-up removes
  engine::Ref<engine::GameObject> aiRoot_;  // the AI vehicle's root object
  bool endClaimed_ = false;                // an end was started for the running mission
  bool endRunning_ = false;                // the run-down routine is running
  engine::RoutineHandle endRoutine_;
  float rememberedStep_ = 0.0f;  // the physics step before the run-down
  float writtenStep_ = -1.0f;    // the physics step the run-down last set
};

// One mission of the catalogue; all authored except the runtime fields.
struct MissionData {
  std::string MissionName;
  int32_t MapId = 0;
  std::string MissionBrief;
  std::string ObjectiveBarText;
  std::string MiniBrief;
  MissionManager::MissionTypes MissionType = MissionManager::MissionTypes::Collect;
  // Seconds: entry 0 is the limit for 2 stars, entry 1 the smaller one for 3.
  std::vector<float> TimesForStarRewards = std::vector<float>(2, 0.0f);
  std::vector<int32_t> BlacklistedTrafficPrefabIds;
  engine::Vec3 TargetLocation;
  std::vector<engine::Vec3> ItemSpawnLocations;
  std::vector<engine::Template> ItemSpawnTemplate;
  // Runtime: the pickups or markers of the running mission, and the spawned
  // AI vehicle's driver. Weak references: the clean-up may run more than
  // once and the objects may already be gone.
  std::vector<engine::Ref<engine::GameObject>> ActiveItems;
  engine::Template AIVehicleTemplate;
  engine::Ref<NavAgentTest> ActiveAIVehicle;
  engine::Color AIVehicleColour{1.0f, 1.0f, 1.0f, 1.0f};
  float TargetDamage = 0.0f;
};

// One mode of the catalogue.
struct ModeData {
  std::string ModeName;
  std::vector<MissionData> Missions;
};
