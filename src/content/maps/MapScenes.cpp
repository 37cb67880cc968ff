/*
 * Builds a playable map in a world in two stages. Prepare needs no world: it generates the city,
 * its meshes and its materials. BuildBase then creates the root with its traffic data, spawn
 * point, props, ground, water and navigation mesh, and BuildChunks adds the streets and blocks, in
 * one go or in slices. BuildChunks needs the object made by BuildBase and moves the chunk meshes
 * out of the prepared map, so each chunk can be built once per preparation.
 */
#include "content/maps/MapScenes.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapGeometryBuilder.h"
#include "content/maps/MapTrafficBuilder.h"
#include "content/models/PropModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "world/GameLayers.h"
#include "world/MapContents.h"
#include "world/MapInit.h"

namespace content {
namespace {

// One string for the whole program, created on first use. RegisterNavMesh reads it while a map is
// built, so a folder set later does not affect that map.
std::string& CacheDir() {
  static std::string dir;
  return dir;
}

engine::MaterialPtr VertexColoured(const char* name) {
  auto m = std::make_shared<engine::Material>();
  m->name = name;
  m->useVertexColors = true;
  return m;
}

// A mesh's triangles for colliders, shared by every copy of it: the drawn
// mesh's own positions and indices (the city's meshes never change).
struct SolidData {
  std::shared_ptr<const std::vector<engine::Vec3>> vertices;
  std::shared_ptr<const std::vector<uint32_t>> indices;
  // These pointers aim at the mesh's vectors but share ownership of the whole mesh, so nothing is
  // copied and the mesh lives as long as a collider holds them. Resizing the vectors afterwards
  // would pull the data from under the colliders.
  static SolidData Of(const std::shared_ptr<engine::Mesh>& mesh) {
    return {std::shared_ptr<const std::vector<engine::Vec3>>(mesh, &mesh->positions),
            std::shared_ptr<const std::vector<uint32_t>>(mesh, &mesh->indices)};
  }
};

// `at` is relative to the parent. Without a tag the object keeps its default one, and without
// `solid` it is drawn but has no collider.
engine::GameObject* AddRenderer(engine::World& world, engine::Transform* parent, const std::string& name,
                 const std::shared_ptr<engine::Mesh>& mesh, const engine::MaterialPtr& material, const engine::Vec3& at,
                 int layer, const char* tag, const SolidData* solid = nullptr) {
  engine::GameObject* obj = world.CreateObject(name, parent);
  obj->transform().SetLocalPosition(at);
  obj->SetLayer(layer);
  if (tag) obj->SetTag(tag);
  obj->AddComponent<engine::MeshRenderer>(mesh, material);
  if (solid) obj->AddComponent<engine::MeshCollider>(solid->vertices, solid->indices);
  return obj;
}

// Neither failure stops the map from loading: it is logged, and NavMeshName is left as it was.
void RegisterNavMesh(engine::World& world, const engine::Mesh& drivable, int mapId, MapContents& contents) {
  const std::string name = "Map" + std::to_string(mapId);
  auto* nav = world.GetSystem<engine::NavigationSystem>();
  if (!nav) {
    engine::Log::Warning(name + ": no navigation system in this world; AI vehicles will find no paths");
    return;
  }
  engine::NavGeometry roads;
  roads.AddMesh(drivable.positions, drivable.indices, engine::kNavAreaDrivable);
  // No cache folder (a run without a data folder): the in-memory cache.
  const std::string path = CacheDir().empty() ? std::string() : CacheDir() + "/" + name + ".navmesh";
  auto result = engine::NavMeshCache::LoadOrBake(path, roads, engine::NavBakeSettings{});
  if (!result.mesh) {
    engine::Log::Error(name + ": the navigation mesh could not be baked; AI vehicles will find no paths");
    return;
  }
  nav->Add(name, std::move(result.mesh));
  // Set last, so that the name is published only once the mesh has been handed to the navigation
  // system under it.
  contents.NavMeshName = name;
}

}  // namespace

void MapScenes::SetCacheDirectory(const std::string& path) { CacheDir() = path; }
const std::string& MapScenes::CacheDirectory() { return CacheDir(); }

std::unique_ptr<PreparedMap> MapScenes::Prepare(int mapId, bool withGeometry) {
  auto prepared = std::make_unique<PreparedMap>();
  prepared->mapId = mapId;
  prepared->withGeometry = withGeometry;
  prepared->city = CityGenerator::Generate(mapId);
  // Without geometry the chunk list stays empty and ChunkCount gives 0.
  if (withGeometry) prepared->geometry = MapGeometryBuilder::Build(prepared->city);
  prepared->solid = VertexColoured("City");
  prepared->roads = VertexColoured("Roads");
  prepared->glow = std::make_shared<engine::Material>();
  prepared->glow->name = "LampHeads";
  prepared->glow->useVertexColors = true;
  // Unlit and emissive, so the lamp heads look equally bright whatever light falls on them.
  prepared->glow->lit = false;
  prepared->glow->emissive = engine::Color::FromRgb(0xfff0c0);
  prepared->water = std::make_shared<engine::Material>();
  prepared->water->name = "Water";
  prepared->water->baseColor = engine::Color::FromRgb(0x2c6a93, 0.8f);
  prepared->water->useVertexColors = true;
  prepared->water->blend = engine::BlendMode::AlphaBlend;
  return prepared;
}

engine::GameObject* MapScenes::Build(engine::World& world, int mapId, bool withGeometry) {
  // The temporary prepared map lives until this call returns, which is long enough because the
  // objects hold shared pointers to the meshes and materials they use.
  return Build(world, *Prepare(mapId, withGeometry));
}

engine::GameObject* MapScenes::Build(engine::World& world, PreparedMap& prepared) {
  engine::GameObject* root = BuildBase(world, prepared);
  if (prepared.withGeometry) BuildChunks(world, root, prepared, 0, ChunkCount(prepared));
  return root;
}

// Leaves the prepared map untouched: ground and water are copied, and the chunk meshes stay in
// place for BuildChunks.
engine::GameObject* MapScenes::BuildBase(engine::World& world, const PreparedMap& prepared) {
  world::GameLayers::NameAll();
  const int mapId = prepared.mapId;
  const bool withGeometry = prepared.withGeometry;
  const CityData& city = prepared.city;
  const std::string name = "Map" + std::to_string(mapId);
  engine::GameObject* root = world.CreateObject(name);
  auto* init = root->AddComponent<MapInit>();
  init->MapId = mapId;
  init->MapObject = root;
  auto* contents = root->AddComponent<MapContents>();
  contents->MapId = mapId;
  contents->MapSize = city.mapSize;
  contents->TrafficData = MapTrafficBuilder::Build(world, city, &root->transform());

  engine::GameObject* spawn = world.CreateObject("FreeplaySpawn", &root->transform());
  spawn->transform().SetPositionAndRotation(city.spawn.position, city.spawn.rotation);
  contents->FreeplaySpawn = &spawn->transform();

  engine::GameObject* props = world.CreateObject("Props", &root->transform());
  for (const PropSpec& p : city.props) {
    engine::Template t;
    switch (p.kind) {
      case PropKind::Cone: t = &PropModels::Cone; break;
      case PropKind::Barrier: t = &PropModels::Barrier; break;
      case PropKind::Bin: t = &PropModels::Bin; break;
      case PropKind::Bench: t = &PropModels::Bench; break;
    }
    world.Instantiate(t, p.position, engine::Quat::Euler(0, p.yaw, 0), &props->transform());
  }
  if (!withGeometry) {
    // With no geometry to take the drivable surface from, it is generated here, so vehicles can
    // still find paths. No "City" object is made, and BuildChunks would return at once.
    RegisterNavMesh(world, MapGeometryBuilder::Drivable(city), mapId, *contents);
    return root;
  }

  // Static geometry: the ground, the water, and the chunk meshes (BuildChunks).
  const MapGeometry& geometry = prepared.geometry;
  // BuildChunks finds this object by its name, so the two must change together.
  engine::GameObject* city3d = world.CreateObject("City", &root->transform());
  const auto ground = std::make_shared<engine::Mesh>(geometry.ground);
  engine::GameObject* groundObject =
      AddRenderer(world, &city3d->transform(), "Ground", ground, prepared.solid, {}, world::GameLayers::kDefault, nullptr);
  // Solid boxes under it, not its mesh: see MapGeometry::groundBoxes.
  for (const MapGeometry::Box& b : geometry.groundBoxes) {
    // The boxes include the water's bed, so a body that sinks has something to land on.
    engine::GameObject* slab = world.CreateObject("Ground", &groundObject->transform());
    slab->SetLayer(world::GameLayers::kDefault);
    slab->transform().SetPosition(b.centre);
    slab->AddComponent<engine::BoxCollider>(b.size);
  }
  if (!geometry.water.positions.empty()) {
    AddRenderer(world, &root->transform(), "Water", std::make_shared<engine::Mesh>(geometry.water), prepared.water, {},
                world::GameLayers::kWater, world::kWaterTag);
    // The water's volume, from its bed to just above the surface, is a trigger.
    for (const WaterSpec& w : city.water) {
      engine::GameObject* volume = world.CreateObject("WaterVolume", &root->transform());
      volume->SetTag(world::kWaterTag);
      volume->SetLayer(world::GameLayers::kWater);
      const engine::Vec2 c = (w.min + w.max) * 0.5f, size = w.max - w.min;
      // With a bed at -5 and a surface at -1, the centre is -2.75 and the height 4.5, so the
      // volume spans -5 to -0.5.
      volume->transform().SetPosition({c.x, (w.bed + w.surface + 0.5f) * 0.5f, c.y});
      auto* box = volume->AddComponent<engine::BoxCollider>(engine::Vec3(size.x, w.surface + 0.5f - w.bed, size.y));
      box->SetTrigger(true);
    }
  }

  // Done here rather than with the chunks, so paths are available before the streets are drawn.
  // BuildChunks does not touch the drivable mesh.
  RegisterNavMesh(world, geometry.drivable, mapId, *contents);
  return root;
}

// Stays the same after BuildChunks, which empties the entries but does not remove them, so it can
// serve as the end of a sliced build.
int MapScenes::ChunkCount(const PreparedMap& prepared) { return static_cast<int>(prepared.geometry.chunks.size()); }

// Builds chunks `first` to `first + count - 1`, clamped to what exists: with 64 chunks, first 60
// and count 10 build 60 to 63. Slices must not overlap, because a chunk's meshes are gone after
// its first build.
void MapScenes::BuildChunks(engine::World& world, engine::GameObject* root, PreparedMap& prepared, int first,
                            int count) {
  // Each chunk, and copies of the outer ring shifted by one map size.
  engine::GameObject* city3d = nullptr;
  for (engine::Transform* child : root->transform().Children())
    if (child->gameObject().Name() == "City") city3d = &child->gameObject();
  if (!city3d) return;
  const int n = MapGeometry::kChunksPerSide;
  const float mapSize = prepared.city.mapSize;
  const int end = std::min(ChunkCount(prepared), first + count);
  for (int i = std::max(0, first); i < end; ++i) {
    // The meshes move out of the prepared map: the city is built once from
    // it, and a copy would double the city's memory until it is let go.
    MapGeometry::Chunk& c = prepared.geometry.chunks[static_cast<size_t>(i)];
    auto roadMesh = std::make_shared<engine::Mesh>(std::move(c.roads));
    auto solidMesh = std::make_shared<engine::Mesh>(std::move(c.solid));
    auto glowMesh = std::make_shared<engine::Mesh>(std::move(c.glow));
    // Made once per chunk, after the meshes have reached their final place, and shared by the
    // chunk and its shifted copies.
    const SolidData roadSolid = SolidData::Of(roadMesh), blockSolid = SolidData::Of(solidMesh);
    const std::string id = std::to_string(c.x) + "-" + std::to_string(c.z);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) {
        // Only the outer ring is copied, to the far side of the map.
        if (dx != 0 && !((dx == 1 && c.x == 0) || (dx == -1 && c.x == n - 1))) continue;
        // A chunk in column 0 is repeated past the high edge and one in column 7 past the low
        // edge, and likewise for rows. With a 1000 m map, column 0 covers -500 to -375 and its
        // copy 500 to 625. A corner chunk is placed four times, another edge chunk twice and an
        // inner one once, 100 placements in all, so the streets carry on past the edge.
        if (dz != 0 && !((dz == 1 && c.z == 0) || (dz == -1 && c.z == n - 1))) continue;
        const engine::Vec3 at{dx * mapSize, 0, dz * mapSize};
        const std::string suffix = (dx || dz) ? " copy" : "";
        // Empty meshes get no object. Streets and blocks receive colliders in their copies too, so
        // the ground past the edge behaves like the original; lamp heads are only drawn.
        if (!roadMesh->positions.empty())
          AddRenderer(world, &city3d->transform(), "Roads " + id + suffix, roadMesh, prepared.roads, at,
                      world::GameLayers::kRoad, world::kStreetTag, &roadSolid);
        if (!solidMesh->positions.empty())
          AddRenderer(world, &city3d->transform(), "Blocks " + id + suffix, solidMesh, prepared.solid, at,
                      world::GameLayers::kBuildings, nullptr, &blockSolid);
        if (!glowMesh->positions.empty())
          AddRenderer(world, &city3d->transform(), "Lamps " + id + suffix, glowMesh, prepared.glow, at,
                      world::GameLayers::kDefault, nullptr);
      }
  }
}

// Only stores the two builders by name; a city is generated when its scene's function runs.
void MapScenes::Register() {
  engine::World::RegisterScene("Map0", [](engine::World& w) { Build(w, 0); });
  engine::World::RegisterScene("Map1", [](engine::World& w) { Build(w, 1); });
}

}  // namespace content
