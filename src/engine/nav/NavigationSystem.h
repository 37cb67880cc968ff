// NavigationSystem: the navigation meshes of the loaded maps, reached from
// game code with World::GetSystem<NavigationSystem>(). A map registers its
// mesh when it is built; activating a map makes its mesh the one the game's
// queries use. With no active mesh, Active() is an empty mesh whose queries
// simply find nothing, so callers never need a null check.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/EngineSystem.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class World;

struct NavigationOptions {};

class NavigationSystem : public EngineSystem {
 public:
  using Options = NavigationOptions;
  // The world's navigation system (the one already installed, or a new one).
  static NavigationSystem& Install(World& world, const Options& options = {});

  // Adds or replaces the mesh of a map and returns it.
  NavMesh& Add(const std::string& mapName, std::unique_ptr<NavMesh> mesh);
  void Remove(const std::string& mapName);
  // Null when the map has no mesh.
  NavMesh* Get(const std::string& mapName) const;

  // An unknown map logs one line and leaves no mesh active.
  void SetActive(const std::string& mapName);
  NavMesh& Active() const;
  const std::string& ActiveName() const { return activeName_; }

 private:
  std::map<std::string, std::unique_ptr<NavMesh>> meshes_;
  std::string activeName_;
  NavMesh* active_ = nullptr;
  mutable NavMesh empty_;
};

}  // namespace engine
