/*
 * Keeps one owned mesh per map name and a raw pointer to the active one, which each change to the
 * map must keep in step.
 */
#include "engine/nav/NavigationSystem.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

NavigationSystem& NavigationSystem::Install(World& world, const Options&) {
  return world.InstallSystem<NavigationSystem>([] { return std::make_unique<NavigationSystem>(); });
}

NavMesh& NavigationSystem::Add(const std::string& mapName, std::unique_ptr<NavMesh> mesh) {
  if (!mesh) mesh = std::make_unique<NavMesh>();
  std::unique_ptr<NavMesh>& slot = meshes_[mapName];
  slot = std::move(mesh);
  // Storing the new mesh destroyed the old one, so the raw pointer must follow if this map is
  // active.
  if (activeName_ == mapName) active_ = slot.get();
  return *slot;
}

void NavigationSystem::Remove(const std::string& mapName) {
  // Cleared before the erase, which frees the mesh active_ points at.
  if (activeName_ == mapName) {
    active_ = nullptr;
    activeName_.clear();
  }
  meshes_.erase(mapName);
}

NavMesh* NavigationSystem::Get(const std::string& mapName) const {
  auto it = meshes_.find(mapName);
  return it == meshes_.end() ? nullptr : it->second.get();
}

void NavigationSystem::SetActive(const std::string& mapName) {
  active_ = Get(mapName);
  activeName_ = active_ ? mapName : std::string();
  if (!active_) Log::Error("No navigation mesh for map \"" + mapName + "\"; its paths will not be found");
}

NavMesh& NavigationSystem::Active() const { return active_ ? *active_ : empty_; }

}  // namespace engine
