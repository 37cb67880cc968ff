// The main scene, registered as "Main": one object per manager, the
// catalogues and scene data each subsystem authors, and the screens. Every
// manager is created and handed what its creation step needs (catalogues,
// other managers) inside one build batch, so the result never depends on
// the order in which the managers' creation steps run.
#pragma once

namespace engine {
class World;
}
class AccelerometerManager;
class BikeSelectionHandler;
class CameraManager;
class GameManager;
class IngameLabelManager;
class IngameMessageManager;
class InputManager;
class MessagePopupManager;
class MissionManager;
class SaveDataManager;
class ScreenManager;
class Skidmarks;
class SoundManager;
class TrafficLaneManager;
class UnfreezeManager;
class VehicleManager;

namespace content {

inline constexpr const char* kMainSceneName = "Main";

// The managers of the main scene, for the scene parts that fill them.
struct MainSceneManagers {
  GameManager* Game = nullptr;
  ScreenManager* Screens = nullptr;
  MessagePopupManager* Popup = nullptr;
  IngameMessageManager* Messages = nullptr;
  IngameLabelManager* Labels = nullptr;
  SaveDataManager* Saves = nullptr;
  VehicleManager* Vehicles = nullptr;
  InputManager* Input = nullptr;
  CameraManager* Camera = nullptr;
  MissionManager* Missions = nullptr;
  TrafficLaneManager* Traffic = nullptr;
  SoundManager* Sound = nullptr;
  AccelerometerManager* Accelerometer = nullptr;
  UnfreezeManager* Unfreeze = nullptr;
  Skidmarks* Skids = nullptr;
  BikeSelectionHandler* BikeSelection = nullptr;
};

// How the main scene's game manager builds the cities: with their geometry
// (the game) or only their lane networks, spawns and props (quick tests), and
// whether the run is deterministic (a virtual clock: the generation that runs
// beside the frames is taken at a fixed frame). Set before the scene is built.
struct MapLoadingOptions {
  bool withGeometry = true;
  bool deterministic = false;
};
void SetMapLoading(const MapLoadingOptions& options);

// Registers "Main" unless a scene of that name is registered already.
void RegisterMainScene();
// Builds the main scene into the world (inside the caller's scene build).
MainSceneManagers BuildMainScene(engine::World& world);

}  // namespace content
