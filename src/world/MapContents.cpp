/*
 * Finds a map's contents by id with a linear scan, inactive objects included.
 */
#include "world/MapContents.h"

#include "engine/core/World.h"

MapContents* MapContents::Find(const engine::World& world, int mapId) {
  for (MapContents* m : world.FindObjectsOfType<MapContents>(true))
    if (m->MapId == mapId) return m;
  return nullptr;
}
