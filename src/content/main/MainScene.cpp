#include "content/main/MainScene.h"

#include <string>

#include "audio/SoundManager.h"
#include "content/main/ScenePart.h"
#include "controls/AccelerometerManager.h"
#include "controls/CameraManager.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/GameManager.h"
#include "game/IngameLabelManager.h"
#include "game/IngameMessageManager.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeSelectionHandler.h"
#include "vehicles/Skidmarks.h"
#include "vehicles/UnfreezeManager.h"
#include "vehicles/VehicleManager.h"

namespace content {

namespace {

// Each manager gets a root object of its own that is never deactivated, so
// the routines it runs (map loading, the screen queue, fades, the selection
// build) outlive any page being hidden.
template <class T>
T* AddManager(engine::World& world, const std::string& name) {
  return world.CreateObject(name)->AddComponent<T>();
}

}  // namespace

MainSceneManagers BuildMainScene(engine::World& world) {
  MainSceneManagers m;
  m.Game = AddManager<GameManager>(world, "GameManager");
  m.Screens = AddManager<ScreenManager>(world, "ScreenManager");
  m.Popup = AddManager<MessagePopupManager>(world, "MessagePopupManager");
  m.Messages = AddManager<IngameMessageManager>(world, "IngameMessageManager");
  m.Labels = AddManager<IngameLabelManager>(world, "IngameLabelManager");
  m.Saves = AddManager<SaveDataManager>(world, "SaveDataManager");
  m.Vehicles = AddManager<VehicleManager>(world, "VehicleManager");
  m.Input = AddManager<InputManager>(world, "InputManager");
  m.Camera = AddManager<CameraManager>(world, "CameraManager");
  m.Missions = AddManager<MissionManager>(world, "MissionManager");
  m.Traffic = AddManager<TrafficLaneManager>(world, "TrafficLaneManager");
  m.Sound = AddManager<SoundManager>(world, "SoundManager");
  m.Accelerometer = AddManager<AccelerometerManager>(world, "AccelerometerManager");
  m.Unfreeze = AddManager<UnfreezeManager>(world, "UnfreezeManager");
  m.Skids = AddManager<Skidmarks>(world, "Skidmarks");
  m.BikeSelection = AddManager<BikeSelectionHandler>(world, "BikeSelection");

  // The scene data each subsystem authors, filled before any creation step.
  BuildSoundSlots(world, m);
  BuildControls(world, m);
  BuildVehicleCatalogue(world, m);
  BuildRiderAndSelection(world, m);
  BuildMissionCatalogue(world, m);
  BuildPursuitTemplates(world, m);
  BuildTrafficSetup(world, m);
  BuildScreenPages(world, m);
  BuildMissionScreens(world, m);
  AttachTouchControls(world, m);

  // What creation steps need of other managers is handed over here, so no
  // creation step looks for a manager that may not have taken its instance.
  m.Saves->SetCatalogues(m.Missions, m.Vehicles);
  m.Camera->SetSoundManager(m.Sound);
  UseStagedMapLoading(*m.Game);
  return m;
}

void RegisterMainScene() {
  if (engine::World::IsSceneRegistered(kMainSceneName)) return;
  engine::World::RegisterScene(kMainSceneName, [](engine::World& world) { BuildMainScene(world); });
}

}  // namespace content
