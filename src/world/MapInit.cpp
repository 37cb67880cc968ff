/*
 * Files the map's root under its id; id 2 in an empty list leaves slots 0 and 1 null.
 */
#include "world/MapInit.h"

std::vector<engine::GameObject*>* MapInit::MapObjectsTarget = nullptr;

void MapInit::Start() {
  if (!MapObjectsTarget || MapId < 0) return;
  if (static_cast<int>(MapObjectsTarget->size()) <= MapId) MapObjectsTarget->resize(static_cast<size_t>(MapId) + 1, nullptr);
  (*MapObjectsTarget)[static_cast<size_t>(MapId)] = MapObject;
}
