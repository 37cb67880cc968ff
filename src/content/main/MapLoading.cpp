// Main scene part: how the game manager loads a city. The generation (the
// city and its meshes, a good part of a second) runs on a worker thread while
// the frames go on; the scene objects are then made on the main thread with
// the map's root switched off, a few chunks per frame, so nothing joins the physics or the renderer
// until the game manager switches the city on, a few parts per frame.
#include <chrono>
#include <future>

#include "content/main/ScenePart.h"
#include "content/maps/MapScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/GameManager.h"

namespace content {

namespace {

MapLoadingOptions& Options() {
  static MapLoadingOptions options;
  return options;
}

// On a virtual clock the run must not depend on how fast the worker is: the
// loader then takes the generation at a fixed frame, waiting for it if need be.
constexpr int kDeterministicGenerationFrames = 30;

engine::Routine LoadMapOverFrames(GameManager& game, int mapId) {
  const MapLoadingOptions options = Options();
  std::future<std::unique_ptr<PreparedMap>> generating = std::async(
      std::launch::async, [mapId, options] { return MapScenes::Prepare(mapId, options.withGeometry); });
  if (options.deterministic) {
    co_await engine::WaitFrames(kDeterministicGenerationFrames);
    generating.wait();
  } else {
    while (generating.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await engine::NextFrame();
  }
  const std::unique_ptr<PreparedMap> prepared = generating.get();
  engine::World& world = game.world();
  engine::GameObject* root = nullptr;
  world.Batch([&] {
    root = MapScenes::BuildBase(world, *prepared);
    root->SetActive(false);  // built switched off: no creation step runs yet
  });
  // The chunk meshes a few per frame (moved out of the prepared map; the
  // colliders read the drawn meshes).
  constexpr int kChunksPerFrame = 6;
  for (int first = 0; first < MapScenes::ChunkCount(*prepared); first += kChunksPerFrame) {
    co_await engine::NextFrame();
    world.Batch([&] { MapScenes::BuildChunks(world, root, *prepared, first, kChunksPerFrame); });
  }
  // The map's own registration runs when it starts; the slot is needed now.
  if (static_cast<int>(game.MapObjects.size()) <= mapId) game.MapObjects.resize(static_cast<size_t>(mapId) + 1, nullptr);
  game.MapObjects[static_cast<size_t>(mapId)] = root;
}

}  // namespace

void SetMapLoading(const MapLoadingOptions& options) { Options() = options; }

void UseStagedMapLoading(GameManager& game) {
  game.MapLoader = &LoadMapOverFrames;
  game.MapActivationIgnoresClock = Options().deterministic;
}

}  // namespace content
