#include "world/MapContents.h"

#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"

MapContents* MapContents::Find(const engine::World& world, int mapId) {
  for (MapContents* m : world.FindObjectsOfType<MapContents>(true))
    if (m->MapId == mapId) return m;
  return nullptr;
}

void MapContents::OnEnable() {
  if (NavMeshName.empty()) return;
  if (auto* nav = world().GetSystem<engine::NavigationSystem>()) nav->SetActive(NavMeshName);
}
