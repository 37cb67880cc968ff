// MapScenes: the map scenes "Map0" and "Map1". Building one generates its
// city from the fixed seed (a few tens of milliseconds), makes the lane
// network's objects and records, the merged chunk meshes (with copies beyond
// the edges near each seam so the wrap-around cannot be seen), the water,
// the props and the free-ride spawn, and registers the map's navigation mesh
// when a navigation system is present — baked once into the cache folder and
// loaded from it afterwards, or, with no folder set, baked once per run and
// kept in memory.
#pragma once

#include <memory>
#include <string>

#include "content/maps/CityData.h"
#include "content/maps/MapGeometryBuilder.h"
#include "engine/render/Material.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace content {

// A map's generated data, before any scene object exists: the city and, with
// geometry, its meshes. Making it touches no world and logs nothing, so a
// loader may make it on another thread and build the scene on the main one.
struct PreparedMap {
  int mapId = 0;
  bool withGeometry = true;
  CityData city;
  MapGeometry geometry;  // empty without geometry
  engine::MaterialPtr solid, roads, glow, water;
};

class MapScenes {
 public:
  // Registers "Map0" and "Map1" with the engine's scene registry.
  static void Register();
  // Builds map `mapId` into the world now and returns its root ("Map0"/"Map1").
  // Without `withGeometry` only the lane network, spawn and props are made
  // (for quick headless checks).
  static engine::GameObject* Build(engine::World& world, int mapId, bool withGeometry = true);
  // The two halves of Build: the generation (any thread) and the scene objects.
  static std::unique_ptr<PreparedMap> Prepare(int mapId, bool withGeometry = true);
  // Building takes the chunk meshes out of `prepared` (a prepared map is built once).
  static engine::GameObject* Build(engine::World& world, PreparedMap& prepared);
  // Build in steps: everything but the city's chunk meshes, then chunks
  // [first, first + count) of ChunkCount(), so a loader can spread them.
  static engine::GameObject* BuildBase(engine::World& world, const PreparedMap& prepared);
  static void BuildChunks(engine::World& world, engine::GameObject* root, PreparedMap& prepared, int first,
                          int count);
  static int ChunkCount(const PreparedMap& prepared);
  // The folder navigation meshes are cached in (the game's data folder + "/maps").
  static void SetCacheDirectory(const std::string& path);
  static const std::string& CacheDirectory();
};

}  // namespace content
