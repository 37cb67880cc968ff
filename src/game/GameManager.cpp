#include "game/GameManager.h"

#include <chrono>
#include <string>
#include <unordered_set>

#include "audio/SoundManager.h"
#include "controls/AccelerometerManager.h"
#include "controls/CameraManager.h"
#include "controls/ControlsPage.h"
#include "controls/InputManager.h"
#include "controls/TouchJoystick.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Memory.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/DeviceServices.h"
#include "engine/ui/Tween.h"
#include "engine/ui/Widget.h"
#include "game/FlowCalls.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/UnfreezeManager.h"
#include "vehicles/VehicleHandler.h"
#include "vehicles/VehicleManager.h"
#include "world/MapContents.h"
#include "world/MapInit.h"

GameManager* GameManager::Instance = nullptr;

namespace {

// The game's page in the app store, where "Rate" sends the player.
constexpr const char* kRateLink = "https://example.org/siren-rider/rate";

VehicleData* ActiveVehicle() {
  return VehicleManager::Instance ? VehicleManager::Instance->GetActiveVehicle() : nullptr;
}

void SaveAnalytics() {
  if (SaveDataManager::Instance) SaveDataManager::Instance->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
}

}  // namespace

int GameManager::TrafficTarget(int MapId) {
  switch (MapId) {
    case 0: return 100;
    case 1: return 300;
    default: return 0;
  }
}

// ---- start-up -------------------------------------------------------------------

void GameManager::Awake() {
  if (Instance) return;  // the first game manager stays
  Instance = this;
  MapInit::MapObjectsTarget = &MapObjects;
  // The desktop window never lets the screen sleep and keeps running unfocused
  // (the platform layer does both), so there is nothing to switch here.
  if (!ControllerInputToggleObjects.empty() && ControllerInputToggleObjects[0])
    TouchModeFirstObjRef = ControllerInputToggleObjects[0]->ActiveSelf();
}

void GameManager::OnDestroy() {
  if (Instance != this) return;
  Instance = nullptr;
  if (MapInit::MapObjectsTarget == &MapObjects) MapInit::MapObjectsTarget = nullptr;
}

void GameManager::Start() {
  if (Instance != this) return;
  if (SaveDataManager* saves = SaveDataManager::Instance) {
    ++saves->PlayerAnalytics.TotalLaunches;
    SaveAnalytics();
  }
  flow::SetScreen(ScreenType::BikeSelect);
  SetControlMethod(SaveDataManager::Instance ? SaveDataManager::Instance->PlayerSettings.ControlMethod
                                             : ControlMethods::Joystick);
  StartRoutine(LoadMaps());
}

engine::Routine GameManager::LoadMaps() {
  co_await engine::NextFrame();
  for (int map = 0; map < 2; ++map) {
    if (MapLoader) {
      co_await MapLoader(*this, map);
    } else {
      std::shared_ptr<engine::SceneLoad> load = world().LoadSceneAdditive("Map" + std::to_string(map));
      while (!load->isDone) co_await engine::NextFrame();
      if (load->failed) engine::Log::Error("the map scene Map" + std::to_string(map) + " could not be loaded");
    }
    // Only the active map is live: a freshly loaded city waits switched off.
    if (map < static_cast<int>(MapObjects.size()) && MapObjects[map]) {
      MapObjects[map]->SetActive(false);
      // Its props (hidden since they were made) join the props the game shows in play.
      if (UnfreezeManager* props = UnfreezeManager::Instance) props->PropRoots.emplace_back(MapObjects[map]);
    }
    // The free-ride spawn comes with the map unless the scene named one.
    if (static_cast<int>(SpawnPositions.FreeplaySpawns.size()) <= map) SpawnPositions.FreeplaySpawns.resize(map + 1, nullptr);
    if (!SpawnPositions.FreeplaySpawns[map])
      if (MapContents* contents = MapContents::Find(world(), map)) SpawnPositions.FreeplaySpawns[map] = contents->FreeplaySpawn;
  }
  if (UnfreezeManager* props = UnfreezeManager::Instance) props->PopulateList();
  co_await engine::NextFrame();
  // A level entered while the maps loaded has already chosen its map.
  co_await ActivateMap(levelActive_ ? ActiveMapID : 0);
  co_await engine::NextFrame();
  // The cities' generation was scratch on another thread, let go by now.
  engine::ReleaseFreeMemory();
  IsMapsReady = true;
}

engine::Routine GameManager::ActivateMap(int MapId) {
  if (MapId < 0 || MapId >= static_cast<int>(MapObjects.size()) || !MapObjects[MapId]) co_return;
  engine::GameObject* root = MapObjects[MapId];
  if (root->ActiveSelf()) co_return;
  // The parts: the root's children, or the children of a child that holds
  // many (the city's meshes, the props). They are switched off while the
  // root is off (no callbacks), the root comes on with what is left, and the
  // parts follow within the frame budget.
  std::vector<engine::Ref<engine::GameObject>> parts;
  for (engine::Transform* child : root->transform().Children()) {
    engine::GameObject& c = child->gameObject();
    if (!c.ActiveSelf()) continue;
    if (child->ChildCount() > 16) {
      for (engine::Transform* grandchild : child->Children())
        if (grandchild->gameObject().ActiveSelf()) parts.emplace_back(&grandchild->gameObject());
    } else {
      parts.emplace_back(&c);
    }
  }
  for (auto& part : parts) part->SetActive(false);
  root->SetActive(true);
  // Switching a part on is quick; its colliders' shapes are built in the next
  // physics step, at a cost that follows their triangles. Both are budgeted.
  // Colliders over triangles already counted (the copies of a piece across
  // the map's seam) share its triangle tree and cost no build.
  using Clock = std::chrono::steady_clock;
  auto frameStart = Clock::now();
  long triangles = 0;
  std::unordered_set<const void*> counted;
  for (auto& part : parts) {
    if (!part || !root->ActiveSelf()) continue;
    long partTriangles = 0;
    for (const engine::MeshCollider* mesh : part->GetComponentsInChildren<engine::MeshCollider>(true))
      if (counted.insert(&mesh->Indices()).second) partTriangles += static_cast<long>(mesh->Indices().size() / 3);
    const double spent =
        MapActivationIgnoresClock ? 0.0 : std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
    if (triangles > 0 && (spent > kMapActivationBudgetMs || triangles + partTriangles > kMapActivationTriangles)) {
      co_await engine::NextFrame();
      frameStart = Clock::now();
      triangles = 0;
      if (!part || !root->ActiveSelf()) continue;
    }
    part->SetActive(true);
    triangles += partTriangles;
  }
}

engine::Routine GameManager::SetMap(int MapID) {
  ActiveMapID = MapID;
  while (!IsMapsReady) co_await engine::NextFrame();
  // Every other map goes off; the wanted one stays on if it is (switching a
  // city on again costs dozens of frames).
  for (size_t i = 0; i < MapObjects.size(); ++i)
    if (MapObjects[i] && static_cast<int>(i) != MapID) MapObjects[i]->SetActive(false);
  co_await engine::NextFrame();
  co_await ActivateMap(MapID);
  co_await engine::NextFrame();
  if (TrafficLaneManager::Instance) TrafficLaneManager::Instance->SetActiveMap(MapID);
  // The map's navigation mesh becomes the one every path query uses (the
  // pursuit drivers, the autopilot); a map built without one said so already.
  if (auto* nav = world().GetSystem<engine::NavigationSystem>())
    if (const MapContents* contents = MapContents::Find(world(), MapID); contents && !contents->NavMeshName.empty())
      nav->SetActive(contents->NavMeshName);
}

// ---- levels ---------------------------------------------------------------------

bool GameManager::PlaceAtSpawn() {
  engine::Transform* spawn = spawnLookup_ ? spawnLookup_() : nullptr;
  if (!spawn) return false;  // the spawns come with the maps: tried again once they are in
  spawnLookup_ = nullptr;
  VehicleData* vehicle = ActiveVehicle();
  if (!vehicle || !vehicle->Container) return true;
  vehicle->Container->transform().SetPosition(spawn->Position());
  vehicle->Container->transform().SetRotation(spawn->Rotation());
  if (vehicle->SelfRigidbody) {
    vehicle->SelfRigidbody->SetVelocity({});
    vehicle->SelfRigidbody->SetAngularVelocity({});
  }
  return true;
}

void GameManager::HoldVehicleUntilEntry() {
  // The bike waits switched off until the entry puts it on its city (which
  // may still be loading); switched on now, it would fall through the world.
  if (VehicleData* vehicle = ActiveVehicle())
    if (vehicle->Container) vehicle->Container->SetActive(false);
}

bool GameManager::CanRunRoutines() const {
  // Routines need the manager's object live in a world (a component made on
  // its own, as some tests do, has neither).
  if (IsActiveAndEnabled()) return true;
  engine::Log::Warning("the game manager is not in a running scene; the level is not entered");
  return false;
}

engine::Time* GameManager::Clock() const {
  if (IsActiveAndEnabled()) return &world().time();
  engine::World* current = engine::World::Current();
  return current ? &current->time() : nullptr;
}

void GameManager::StartLevel(int MapId) {
  if (!CanRunRoutines()) return;
  // A second tap before the loading screen covers the buttons must not enter twice.
  if (entering_) {
    engine::Log::Info("a level is being entered already; the second start is ignored");
    return;
  }
  if (VehicleManager::Instance) VehicleManager::Instance->LoadSavedVehicleSelection();
  HoldVehicleUntilEntry();
  if (MissionManager* missions = MissionManager::Instance) {
    missions->IsActiveFreeplay = true;
    missions->HideMissionBrief(false);
    missions->HideArrow(false);
    missions->HideObjectiveMeter(false);
  }
  levelActive_ = true;
  entering_ = true;
  setMap_ = StartRoutine(SetMap(MapId));
  spawnLookup_ = [this, MapId]() -> engine::Transform* {
    engine::Transform* spawn = nullptr;
    if (MapId >= 0 && MapId < static_cast<int>(SpawnPositions.FreeplaySpawns.size()))
      spawn = SpawnPositions.FreeplaySpawns[MapId];
    if (!spawn)
      if (MapContents* contents = MapContents::Find(world(), MapId)) spawn = contents->FreeplaySpawn;
    return spawn;
  };
  PlaceAtSpawn();
  StartRoutine(LevelEntry());
}

void GameManager::StartLevel(int ModeId, int MissionId) {
  if (!CanRunRoutines()) return;
  if (entering_) {
    engine::Log::Info("a level is being entered already; the second start is ignored");
    return;
  }
  MissionManager* missions = MissionManager::Instance;
  if (VehicleManager::Instance) VehicleManager::Instance->LoadSavedVehicleSelection();
  HoldVehicleUntilEntry();
  if (missions) {
    missions->IsActiveFreeplay = false;
    missions->HideMissionBrief(true);
    missions->HideArrow(true);
    missions->HideObjectiveMeter(true);
    missions->SetActiveMission(ModeId, MissionId);
  }
  levelActive_ = true;
  entering_ = true;
  const MissionData* mission = missions ? missions->GetMissionData() : nullptr;
  const int mapId = mission ? mission->MapId : ActiveMapID;
  setMap_ = StartRoutine(SetMap(mapId));
  spawnLookup_ = [this, ModeId, MissionId]() -> engine::Transform* {
    if (ModeId < 0 || ModeId >= static_cast<int>(SpawnPositions.MissionSpawns.size())) return nullptr;
    const auto& list = SpawnPositions.MissionSpawns[ModeId].MissionSpawn;
    return MissionId >= 0 && MissionId < static_cast<int>(list.size()) ? list[MissionId] : nullptr;
  };
  PlaceAtSpawn();
  StartRoutine(LevelEntry());
}

void GameManager::EnterGame() {
  if (entering_ || !CanRunRoutines()) return;
  levelActive_ = true;
  entering_ = true;
  StartRoutine(LevelEntry());
}

engine::Routine GameManager::FillTraffic() {
  TotalSpawnAttempts = 0;
  TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  const int target = TrafficTarget(ActiveMapID);
  if (!traffic || target <= 0) co_return;
  const int maxAttempts = target * kSpawnAttemptsPerCar;
  int fruitless = 0;
  while (traffic->TotalAIVehicles < target) {
    if (TotalSpawnAttempts >= maxAttempts || fruitless >= kFruitlessSpawnAttempts) {
      engine::Log::Warning("traffic fill stopped at " + std::to_string(traffic->TotalAIVehicles) + " of " +
                           std::to_string(target) + " cars after " + std::to_string(TotalSpawnAttempts) +
                           " attempts: the map's lanes take no more");
      co_return;
    }
    const int before = traffic->TotalAIVehicles;
    traffic->SpawnRandomTrafficVehicle(-1, -1);
    ++TotalSpawnAttempts;
    fruitless = traffic->TotalAIVehicles > before ? 0 : fruitless + 1;
    if (TotalSpawnAttempts % kSpawnAttemptsPerFrame == 0) co_await engine::NextFrame();
  }
}

engine::Routine GameManager::LevelEntry() {
  if (SaveDataManager* saves = SaveDataManager::Instance) {
    ++saves->PlayerAnalytics.TotalPlays;
    SaveAnalytics();
  }
  flow::SetScreen(ScreenType::Loading);
  co_await engine::WaitRealSeconds(0.5);
  co_await engine::WaitRealSeconds(0.5);
  co_await engine::WaitFrames(10);
  TimeSinceLevelEnter = 0.0f;
  while (!IsMapsReady) co_await engine::NextFrame();
  if (spawnLookup_ && !PlaceAtSpawn()) {
    spawnLookup_ = nullptr;
    engine::Log::Warning("no spawn point for this level; the bike starts where it was");
  }
  // The bike comes on once its city is all there (the city is switched on
  // over frames; it would fall through a part not yet on), and the traffic
  // fill needs SetMap to have handed the map to the traffic manager.
  while (setMap_.IsRunning()) co_await engine::NextFrame();
  // The props stand where they were placed, frozen, whatever the last ride
  // knocked over (a map kept on between levels is not switched on again),
  // and are seen in play only.
  if (UnfreezeManager* props = UnfreezeManager::Instance) {
    props->ResetAllPhysicalObjects();
    props->ShowAllPhysicalObjects();
  }

  if (VehicleData* vehicle = ActiveVehicle()) {
    if (vehicle->Container) vehicle->Container->SetActive(true);
    if (VehicleManager::Instance) VehicleManager::Instance->SaveDriveDistance();
    if (AccelerometerManager::Instance) AccelerometerManager::Instance->SetCalibrationAngle();
    if (CameraManager* camera = CameraManager::Instance) {
      camera->ActiveFollowTarget = vehicle->Camera3rdPersonTransform;
      if (vehicle->BikeScript) camera->VelocityOverride = vehicle->BikeScript->transform().Forward();
      camera->UseVelocityOverride = true;
    }
  }
  co_await engine::NextFrame();

  MissionManager* missions = MissionManager::Instance;
  if (missions && !missions->IsActiveFreeplay) {
    if (const MissionData* mission = missions->GetMissionData()) missions->ShowMissionBrief(mission->MissionBrief);
    missions->ShowArrow();
    missions->ShowObjectiveMeter();
    missions->OnMissionStart();
  }
  co_await engine::NextFrame();

  co_await FillTraffic();
  // A map switch let go of the other city's collision, still covered by the
  // loading screen.
  engine::ReleaseFreeMemory();
  co_await engine::WaitFrames(2);

  if (CameraManager::Instance) CameraManager::Instance->SetCameraMode(CameraManager::CameraMode::Ingame);
  const bool controllerActive = InputManager::Instance && InputManager::Instance->IsControllerActive;
  const bool chosenBefore = SaveDataManager::Instance && SaveDataManager::Instance->PlayerAnalytics.HasSelectedControls;
  const bool askControls = !SkipControlSelection && (AlwaysAskControlSelection ? !controllerActive : !chosenBefore);
  if (SkipControlSelection && SaveDataManager::Instance) SetControlMethod(SaveDataManager::Instance->PlayerSettings.ControlMethod);
  entering_ = false;
  if (askControls) {
    flow::SetScreen(ScreenType::ControlSelect);
    SetPausedState(true);
  } else {
    flow::SetScreen(ScreenType::Ingame);
    SetPausedState(false);
  }
  co_await engine::WaitSeconds(1.0);
  if (CameraManager::Instance) CameraManager::Instance->UseVelocityOverride = false;
}

void GameManager::CleanupLevel() {
  // The failure screen's hook runs again whenever an overlay above it closes;
  // a level already left is not left twice (mission objects are gone).
  if (!levelActive_) return;
  levelActive_ = false;
  SetPausedState(false);
  if (CameraManager::Instance) CameraManager::Instance->SetCameraMode(CameraManager::CameraMode::Menu);
  if (VehicleManager* vehicles = VehicleManager::Instance) {
    for (VehicleData& v : vehicles->Vehicles) {
      if (v.SelfRigidbody) {
        v.SelfRigidbody->SetVelocity({});
        v.SelfRigidbody->SetAngularVelocity({});
        v.SelfRigidbody->SetDrag(0.0f);
      }
      if (v.BikeScript && v.BikeScript->SelfBikeAnimation) v.BikeScript->SelfBikeAnimation->Respawn();
      if (v.Container) v.Container->SetActive(false);
    }
    vehicles->SaveDriveDistance();
  }
  if (MissionManager* missions = MissionManager::Instance) {
    if (!missions->IsActiveFreeplay) missions->OnMissionEnd();
    if (missions->MovementTutorialMessage) missions->MovementTutorialMessage->SetActive(false);
    missions->IsActiveFreeplay = false;
    missions->IsActiveInMission = false;
  }
  if (TrafficLaneManager::Instance) TrafficLaneManager::Instance->DespawnAllTraffic();
  // Off screen the untouched props leave the physics world (no cost in the menus).
  if (UnfreezeManager::Instance) UnfreezeManager::Instance->HideAllPhysicalObjects();
  if (TouchJoystick::Instance) TouchJoystick::Instance->ResetPosition();
  if (InputManager* input = InputManager::Instance) {
    input->SetAxis("Vertical_TouchInput", 0.0f);
    input->SetAxis("Lean_TouchInput", 0.0f);
    input->SetAxis("Horizontal_TouchInput", 0.0f);
    input->SetAxis("Acceleration", 0.0f);
  }
}

// ---- pause, mute, controls ------------------------------------------------------

void GameManager::SetPausedState(bool PauseState) {
  if (PauseState == IsPaused) return;
  IsPaused = PauseState;
  engine::Time* clock = Clock();
  if (PauseState) {
    MutedStateBeforePause = IsMuted;
    if (clock) TimescaleBeforePause = clock->timeScale;
    SetMutedState(true);
    if (clock) clock->timeScale = 0.0f;
  } else {
    SetMutedState(MutedStateBeforePause);
    if (clock) clock->timeScale = TimescaleBeforePause;
  }
}

void GameManager::TogglePausedState() { SetPausedState(!IsPaused); }

void GameManager::SetMutedState(bool MutedState) {
  if (MutedState == IsMuted) return;
  IsMuted = MutedState;
  if (SoundManager* sound = SoundManager::Instance) {
    if (MutedState)
      sound->TempMuteSound();
    else
      sound->TempUnmuteSound();
  }
}

void GameManager::SetControlMethod(ControlMethods InMethod) {
  SelectedControlMethod = InMethod;
  const bool controllerActive = InputManager::Instance && InputManager::Instance->IsControllerActive;
  if (!controllerActive) {
    const bool tilt = InMethod == ControlMethods::Tilt;
    if (ButtonControlsContainer) ButtonControlsContainer->SetActive(!tilt);
    if (TiltControlsContainer) TiltControlsContainer->SetActive(tilt);
  }
  flow::HideScreen(ScreenType::ControlSelect);
}

void GameManager::SetTouchUIMode() {
  if (ControllerInputToggleObjects.size() < 10) return;
  engine::GameObject* marker = ControllerInputToggleObjects[2];
  if (marker && marker->ActiveSelf() == TouchModeFirstObjRef) return;  // the touch layout is shown
  for (size_t i = 0; i < ControllerInputToggleObjects.size(); ++i)
    if (ControllerInputToggleObjects[i]) ControllerInputToggleObjects[i]->SetActive(i != 9);
  SetControlMethod(SaveDataManager::Instance ? SaveDataManager::Instance->PlayerSettings.ControlMethod
                                             : ControlMethods::Joystick);
}

void GameManager::SetControllerUIMode() {
  if (ControllerInputToggleObjects.size() < 10) return;
  engine::GameObject* marker = ControllerInputToggleObjects[2];
  if (marker && marker->ActiveSelf() != TouchModeFirstObjRef) return;  // the controller layout is shown
  for (size_t i = 0; i < ControllerInputToggleObjects.size(); ++i)
    if (ControllerInputToggleObjects[i]) ControllerInputToggleObjects[i]->SetActive(i == 9);
}

void GameManager::SetIngameBikeSelectFlashState(bool IsFlashing) {
  if (!BikeSelectFlash) return;
  if (IsFlashing) {
    BikeSelectFlash->PlayForward();
    return;
  }
  BikeSelectFlash->ResetToBeginning();
  BikeSelectFlash->SetEnabled(false);
  if (auto* widget = BikeSelectFlash->gameObject().GetComponent<engine::Widget>()) widget->SetColor({1, 1, 1, 1});
}

// ---- world events ---------------------------------------------------------------

void GameManager::CarDestroyed() {
  MissionManager* missions = MissionManager::Instance;
  if (missions && missions->IsActiveInMission) {
    missions->OnMissionFailed(
        false, "[b][FF0000]Mission failed![-][/b]\n\nYou destroyed your bike! Keep out of the water next time..");
    return;
  }
  if (VehicleManager::Instance) VehicleManager::Instance->FlipVehicle();
}

void GameManager::SeamlessTeleport(engine::Vec3 MovementAmount) {
  if (VehicleData* vehicle = ActiveVehicle()) {
    engine::Transform* moved = nullptr;
    if (vehicle->CarScript)
      moved = &vehicle->CarScript->transform();
    else if (vehicle->BikeScript)
      moved = &vehicle->BikeScript->transform();
    if (moved) moved->SetPosition(moved->Position() + MovementAmount);
  }
  if (CameraManager::Instance) CameraManager::Instance->SeamlessTeleport(MovementAmount);
}

void GameManager::AlignSpawnZonesWithGround() {
  auto* physics = world().GetSystem<engine::PhysicsSystem>();
  if (!physics) return;
  auto align = [&](engine::Transform* spawn) {
    if (!spawn || !spawn->gameObject().ActiveInHierarchy()) return;
    engine::RaycastHit hit;
    const engine::Vec3 from = spawn->Position() + engine::Vec3(0, 5, 0);
    if (physics->Raycast(from, spawn->Up() * -1.0f, hit, 50.0f)) spawn->SetPosition(hit.point);
  };
  for (engine::Transform* spawn : SpawnPositions.FreeplaySpawns) align(spawn);
  for (const SpawnModePositions& mode : SpawnPositions.MissionSpawns)
    for (engine::Transform* spawn : mode.MissionSpawn) align(spawn);
}

// ---- per frame: play time, prompts, back key, controller shortcuts ----------------

void GameManager::Update() {
  if (Instance != this) return;
  UpdatePlayTime();
  if (flow::IsIngame()) UpdatePrompts();
  UpdateBackKey();
  UpdateControllerShortcuts();
}

void GameManager::UpdatePlayTime() {
  SaveDataManager* saves = SaveDataManager::Instance;
  if (!saves) return;
  AnalyticsStore& stats = saves->PlayerAnalytics;
  if (!playTimeLoaded_) {
    totalPlayTime_ = stats.TotalPlayTime;
    totalIngamePlayTime_ = stats.TotalIngamePlayTime;
    playTimeLoaded_ = true;
  }
  totalPlayTime_ += time().unscaledDeltaTime;
  if (flow::IsIngame()) {
    TimeSinceLevelEnter += time().deltaTime;
    totalIngamePlayTime_ += time().unscaledDeltaTime;  // paused time counts too
  }
  stats.TotalPlayTime = static_cast<float>(totalPlayTime_);
  stats.TotalIngamePlayTime = static_cast<float>(totalIngamePlayTime_);
}

void GameManager::UpdatePrompts() {
  SaveDataManager* saves = SaveDataManager::Instance;
  MessagePopupManager* popup = MessagePopupManager::Instance;
  if (!saves || !popup) return;
  // A prompt waits while the game is paused under a menu (its "No" would
  // resume play beneath that menu) and while another popup is open (it would
  // replace it); it comes up in the first frame of play after.
  if (IsPaused || popup->isActive || IsBackscreenOpen || entering_) return;
  AnalyticsStore& stats = saves->PlayerAnalytics;
  if (!stats.HasBeenNotifiedAboutBikeSelect && !stats.HasEverOpenedBikeSelect && totalIngamePlayTime_ >= 720.0) {
    SetPausedState(true);
    popup->ShowQuestionMessage(
        "There's more bikes to try!", "Want to go to the bike selection to change bike?",
        [this] { GoBikeSelectAfterAsked(); }, [this] { NoBikeSelectAfterAsked(); }, "Yes show bikes!", "No thanks");
    stats.HasBeenNotifiedAboutBikeSelect = true;
    SaveAnalytics();
    return;  // one prompt per frame
  }
  MissionManager* missions = MissionManager::Instance;
  const bool attempted = missions && missions->HasAttemptedAnyMissions();
  if (!attempted && !stats.HasBeenNotifiedAboutMissions && totalIngamePlayTime_ >= 480.0) {
    SetPausedState(true);
    popup->ShowQuestionMessage(
        "Ready for a challenge?", "You're currently playing freeroam, do you want to play some missions?",
        [this] { GoMissionSelectAfterAsked(); }, [this] { NoMissionSelectAfterAsked(); }, "Yes show missions!",
        "No, stay in freeroam");
    stats.HasBeenNotifiedAboutMissions = true;
    SaveAnalytics();
  }
}

void GameManager::UpdateBackKey() {
  if (flow::IsScreenActive(ScreenType::Loading)) return;
  InputManager* input = InputManager::Instance;
  if (!input || !input->GetBackscreenKey()) return;
  if (ControlsPage::Shown()) return;  // Escape is the key-bindings page's own there
  if (MessagePopupManager::Instance && MessagePopupManager::Instance->isBlockingControllerInputs) return;
  flow::HapticPulse(world());
  const bool ingame = flow::IsIngame();
  if (flow::IsScreenActive(ScreenType::BikeSelect)) {
    if (ingame)
      CloseBikeSelectAction();
    else
      SetBackscreenState(!IsBackscreenOpen);
  } else if (!ingame || IsPaused) {
    if (flow::IsScreenActive(ScreenType::LevelSelect) && !IsBackscreenOpen)
      flow::SetScreen(ScreenType::BikeSelect);
    else if (flow::IsScreenActive(ScreenType::MissionSelect) && !IsBackscreenOpen)
      flow::SetScreen(ScreenType::LevelSelect);
    else
      SetBackscreenState(!IsBackscreenOpen);
  } else {
    flow::SetScreen(ScreenType::Pause);
    SetPausedState(true);
  }
}

void GameManager::UpdateControllerShortcuts() {
  InputManager* input = InputManager::Instance;
  if (!input || !flow::IsIngame()) return;
  bool camera = false, siren = false;
  if (input->IsControllerActive) {
    camera = input->GetTopButton();
    siren = input->GetRightButton();
  } else if (!IsPaused) {
    // A desktop player rides in touch mode with the keyboard and expects its
    // camera and siren keys too; not under a menu, where a key may be a
    // rebinding being typed.
    camera = input->GetKeyboardButtonDown("btn_top");
    siren = input->GetKeyboardButtonDown("btn_right");
  }
  if (camera && CameraManager::Instance) CameraManager::Instance->NextCameraAngle();
  if (siren && VehicleManager::Instance) VehicleManager::Instance->NextSiren();
}

// ---- back screen and the screens around it ----------------------------------------

void GameManager::SetBackscreenState(bool BackscreenState) {
  if (BackscreenState == IsBackscreenOpen) return;
  IsBackscreenOpen = BackscreenState;
  if (BackscreenState) {
    WasPausedBeforeBackscreen = IsPaused;
    SetPausedState(true);
    flow::SetScreen(ScreenType::Backscreen, false);
  } else {
    SetPausedState(WasPausedBeforeBackscreen);
    flow::HideScreen(ScreenType::Backscreen);
  }
}

void GameManager::ToggleBackscreen() { SetBackscreenState(!IsBackscreenOpen); }

void GameManager::CloseBikeSelectAction() {
  SoundManager* sound = SoundManager::Instance;
  if (sound) sound->FadeOutAudio(SoundManager::SoundList::ShopMusic, true);
  if (flow::IsIngame()) {
    flow::SetScreen(ScreenType::Ingame);
    SetPausedState(false);
  } else {
    flow::SetScreen(ScreenType::BikeSelect);
    if (sound) sound->FadeInAudio(SoundManager::SoundList::MenuMusic, 1.0f, 1.0f, true);
  }
  flow::PlayMenuSound(SoundManager::SoundList::CancelSelect);
}

void GameManager::GoLevelSelect() { flow::SetScreen(ScreenType::LevelSelect); }
void GameManager::GoMissionSelect() { flow::SetScreen(ScreenType::MissionSelect); }
void GameManager::GoLevelSelect5Fails() { flow::SetScreen(ScreenType::LevelSelect); }

void GameManager::OpenRateLink() {
  if (auto* device = world().GetSystem<engine::DeviceServices>()) device->OpenUrl(kRateLink);
}

void GameManager::GoBikeSelectAfterAsked() {
  flow::SetScreen(ScreenType::BikeSelect);
  SetPausedState(true);
  if (SoundManager* sound = SoundManager::Instance) {
    sound->FadeOutAudio(SoundManager::SoundList::MenuMusic, true);
    sound->FadeInAudio(SoundManager::SoundList::ShopMusic, 1.0f, 1.0f, true);
  }
}

void GameManager::NoBikeSelectAfterAsked() { SetPausedState(false); }

void GameManager::GoMissionSelectAfterAsked() {
  CleanupLevel();
  if (CameraManager::Instance) CameraManager::Instance->SetCameraMode(CameraManager::CameraMode::Menu);
  if (ScreenManager::Instance) ScreenManager::Instance->SetMissionMode(1);
  flow::SetScreen(ScreenType::MissionSelect);
}

void GameManager::NoMissionSelectAfterAsked() { SetPausedState(false); }
