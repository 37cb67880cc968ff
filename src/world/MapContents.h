// MapContents: what a loaded map scene offers the rest of the game, on its
// root object — the lane network for the traffic manager's list of maps, the
// free-ride spawn point, the map's side length and the name its navigation
// mesh was registered under. Find one with MapContents::Find(world, id).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "traffic/TrafficLaneManager.h"

namespace engine {
class Transform;
class World;
}  // namespace engine

class MapContents : public engine::Component {
 public:
  int MapId = 0;
  float MapSize = 4496.0f;
  TrafficLaneManager::MapTrafficData TrafficData;
  engine::Transform* FreeplaySpawn = nullptr;
  std::string NavMeshName;  // empty when no mesh was registered

  unsigned Phases() const override { return 0; }

  // The contents of map `mapId` in this world (its object may be inactive), or null.
  static MapContents* Find(const engine::World& world, int mapId);
};
