// Main scene part: the modes and missions of the catalogue, their pickup,
// marker and suspect templates, the traffic kinds each keeps off the
// streets, and the spawn points of the missions; then (once the screens
// exist) the missions' widgets in them.
#include "content/main/ScenePart.h"
#include "content/missions/MissionBook.h"
#include "content/missions/MissionScreens.h"
#include "content/missions/MissionTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "content/models/TrafficCarModels.h"
#include "missions/MissionManager.h"

namespace content {

namespace {

// The traffic templates of the large kinds (vans and buses), which would
// block the streets that chases and escorts ride through.
const std::vector<int32_t>& LargeTrafficTemplateIds() {
  static const std::vector<int32_t> ids = [] {
    std::vector<int32_t> out;
    for (int id : TrafficCarModels::LargeVehicleTemplateIds()) out.push_back(static_cast<int32_t>(id));
    return out;
  }();
  return ids;
}

}  // namespace

void BuildMissionCatalogue(engine::World& world, const MainSceneManagers& managers) {
  MissionManager* missions = managers.Missions;
  if (!missions) return;
  missions->Modes.clear();
  // Mode 0 is the training ground, whose button says it is not open yet.
  missions->Modes.push_back({MissionBook::ModeName(0), {}});
  ModeData patrol{MissionBook::ModeName(MissionBook::kPatrolMode), {}};

  SpawnModePositions spawns;
  engine::GameObject* spawnRoot = world.CreateObject("MissionSpawns");
  int index = 0;
  for (PlacedMission& placed : MissionBook::PatrolMissions()) {
    if (!placed.error.empty()) engine::Log::Error("Mission catalogue: " + placed.error);
    MissionData& m = placed.data;
    switch (m.MissionType) {
      case MissionManager::MissionTypes::Collect: m.ItemSpawnTemplate = {MissionTemplates::Pickup()}; break;
      case MissionManager::MissionTypes::DriveToDestination:
        m.ItemSpawnTemplate = {MissionTemplates::DestinationMarker()};
        break;
      default: m.AIVehicleTemplate = MissionTemplates::Suspect(placed.suspect, placed.route); break;
    }
    if (placed.largeTrafficExcluded) m.BlacklistedTrafficPrefabIds = LargeTrafficTemplateIds();
    engine::GameObject* spawn =
        world.CreateObject("MissionSpawn" + std::to_string(index++), &spawnRoot->transform());
    spawn->transform().SetPositionAndRotation(placed.spawnPosition, placed.spawnRotation);
    spawns.MissionSpawn.push_back(&spawn->transform());
    patrol.Missions.push_back(std::move(m));
  }
  missions->Modes.push_back(std::move(patrol));

  if (GameManager* game = managers.Game) {
    auto& modes = game->SpawnPositions.MissionSpawns;
    if (modes.size() < 2) modes.resize(2);
    modes[MissionBook::kPatrolMode] = std::move(spawns);
  }
}

void BuildMissionScreens(engine::World& world, const MainSceneManagers& managers) {
  if (managers.Missions && managers.Screens) MissionScreens::Build(world, *managers.Missions, *managers.Screens);
}

}  // namespace content
