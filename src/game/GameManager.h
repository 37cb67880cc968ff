// GameManager: the one game-flow controller. It decides what happens at
// start-up (first screen, saved control method, loading the two city maps),
// which map is active, how a level is entered (free ride on a map or one
// mission of a mode) and left again, pausing together with the temporary
// mute, which control method is in force and whether the on-screen controls
// are laid out for touch or for a controller, and what happens when the bike
// is destroyed in water. Its per-frame work while playing (play-time
// counters, the two one-time prompts, the back key, the back screen, the
// controller shortcuts) lives here too. Everything it shows goes through the
// screen manager.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {
struct Time;
class AudioMixer;
class GameObject;
class Transform;
class Tween;
}  // namespace engine

// Spawn points of one mode: one transform per mission id.
struct SpawnModePositions {
  std::vector<engine::Transform*> MissionSpawn;
};
// Free-ride spawn points per map id and mission spawn points per mode id.
struct SpawnPositions {
  std::vector<engine::Transform*> FreeplaySpawns;
  std::vector<SpawnModePositions> MissionSpawns;
};

class GameManager : public engine::Component {
 public:
  // The touch steering method, saved in the settings.
  enum class ControlMethods : int32_t {
    Joystick = 0,
    Tilt = 1,
  };

  static GameManager* Instance;

  // ---- state ----
  bool IsPaused = false;
  bool IsMuted = false;
  ControlMethods SelectedControlMethod = ControlMethods::Joystick;
  float TimescaleBeforePause = 1.0f;
  bool MutedStateBeforePause = false;
  bool WasPausedBeforeBackscreen = false;
  bool IsBackscreenOpen = false;
  bool TouchModeFirstObjRef = false;
  float TimeSinceLevelEnter = 0.0f;
  bool IsMapsReady = false;
  int ActiveMapID = 0;

  // ---- scene data (set by the main scene's builder) ----
  engine::GameObject* ButtonControlsContainer = nullptr;
  engine::GameObject* TiltControlsContainer = nullptr;
  bool AlwaysAskControlSelection = false;
  bool IsAndroidTVBuild = false;
  // Root object of each map, index = map id; each map's MapInit fills its slot.
  std::vector<engine::GameObject*> MapObjects;
  ::SpawnPositions SpawnPositions;
  // UI objects switched between the touch and the controller layout; entry 9
  // is the controller layout's one object, all others belong to touch.
  std::vector<engine::GameObject*> ControllerInputToggleObjects;
  engine::Tween* BikeSelectFlash = nullptr;
  engine::AudioMixer* MainAudioMixer = nullptr;

  // The traffic fill at level entry gives up after this many spawn attempts
  // per wanted car, or after this many attempts in a row that added none, so
  // a map whose lanes cannot take the target never hangs the loading screen.
  static constexpr int kSpawnAttemptsPerCar = 3;
  static constexpr int kFruitlessSpawnAttempts = 200;
  // Spawn attempts per frame of the fill: a frame of them costs well under a
  // frame's time, and 300 cars are there in two frames (each frame of the
  // fill is a frame longer on the loading screen).
  static constexpr int kSpawnAttemptsPerFrame = 200;
  int TotalSpawnAttempts = 0;

  // Starts loading one map scene and returns when it is live (a routine, one
  // step per frame). The main scene sets a loader that spreads a map's build
  // over frames; without one the engine's additive scene load is used.
  std::function<engine::Routine(GameManager&, int MapId)> MapLoader;
  // Scripted runs land in play: the level entry never shows the control
  // selection and uses the saved method (joystick on a first launch).
  bool SkipControlSelection = false;
  // A city is switched on a few parts per frame, within this much time, so
  // that joining thousands of colliders to the physics never stalls a frame.
  static constexpr double kMapActivationBudgetMs = 12.0;
  // On a virtual clock (headless runs, recorded rides) the frames a city takes
  // to come on must not depend on the machine's speed or load: only the
  // triangle budget then splits the work.
  bool MapActivationIgnoresClock = false;
  // Collider triangles whose trees are built per frame (the physics builds
  // them in its next step, at about half a microsecond a triangle).
  static constexpr long kMapActivationTriangles = 15000;
  // The number of cars the level entry fills map `MapId` with.
  static int TrafficTarget(int MapId);

  // A level has been entered and not yet cleaned up.
  bool IsLevelActive() const { return levelActive_; }
  // The level-entry routine runs (from StartLevel until the first screen of play).
  bool IsEnteringLevel() const { return entering_; }
  // Play time as summed (the saved fields are floats, which stop advancing
  // after a few dozen hours of single frames; the sum is kept in double).
  double TotalPlayTimeSeconds() const { return totalPlayTime_; }
  double TotalIngamePlayTimeSeconds() const { return totalIngamePlayTime_; }

  // ---- levels ----
  void StartLevel(int MapId);                 // free ride on a map
  void StartLevel(int ModeId, int MissionId);  // one mission
  void EnterGame();                            // the level-entry routine alone
  void CleanupLevel();

  // ---- pause, mute, controls ----
  void SetPausedState(bool PauseState);
  void TogglePausedState();
  void SetMutedState(bool MutedState);
  void SetControlMethod(ControlMethods InMethod);
  void SetTouchUIMode();
  void SetControllerUIMode();
  void SetIngameBikeSelectFlashState(bool IsFlashing);

  // ---- world events ----
  void CarDestroyed();
  void SeamlessTeleport(engine::Vec3 MovementAmount);
  void AlignSpawnZonesWithGround();

  // ---- routines across frames ----
  engine::Routine LoadMaps();
  engine::Routine SetMap(int MapID);

  // ---- play-time prompts and back screen ----
  void SetBackscreenState(bool BackscreenState);
  void ToggleBackscreen();
  void CloseBikeSelectAction();
  void GoLevelSelect();
  void GoMissionSelect();
  void GoLevelSelect5Fails();
  void OpenRateLink();
  void GoBikeSelectAfterAsked();
  void NoBikeSelectAfterAsked();
  void GoMissionSelectAfterAsked();
  void NoMissionSelectAfterAsked();

  // ---- callbacks ----
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  bool CanRunRoutines() const;
  engine::Time* Clock() const;
  engine::Routine LevelEntry();
  engine::Routine ActivateMap(int MapId);
  engine::Routine FillTraffic();
  // Moves the active vehicle to the level's spawn; false while the spawn is not there yet.
  bool PlaceAtSpawn();
  void HoldVehicleUntilEntry();
  void UpdatePlayTime();
  void UpdatePrompts();
  void UpdateBackKey();
  void UpdateControllerShortcuts();

  engine::RoutineHandle setMap_;
  std::function<engine::Transform*()> spawnLookup_;  // the entered level's spawn, until the bike is placed
  bool levelActive_ = false;
  bool entering_ = false;
  bool playTimeLoaded_ = false;
  double totalPlayTime_ = 0.0;
  double totalIngamePlayTime_ = 0.0;
};
