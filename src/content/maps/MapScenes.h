// MapScenes: the map scenes "Map0" and "Map1". Building one generates its
// city from the fixed seed (a few tens of milliseconds), makes the lane
// network's objects and records, the merged chunk meshes (with copies beyond
// the edges near each seam so the wrap-around cannot be seen), the water,
// the props and the free-ride spawn, and registers the map's navigation mesh
// when a navigation system is present — baked once into the cache folder and
// loaded from it afterwards, or, with no folder set, baked once per run and
// kept in memory.
#pragma once

#include <string>

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace content {

class MapScenes {
 public:
  // Registers "Map0" and "Map1" with the engine's scene registry.
  static void Register();
  // Builds map `mapId` into the world now and returns its root ("Map0"/"Map1").
  // Without `withGeometry` only the lane network, spawn and props are made
  // (for quick headless checks).
  static engine::GameObject* Build(engine::World& world, int mapId, bool withGeometry = true);
  // The folder navigation meshes are cached in (the game's data folder + "/maps").
  static void SetCacheDirectory(const std::string& path);
  static const std::string& CacheDirectory();
};

}  // namespace content
