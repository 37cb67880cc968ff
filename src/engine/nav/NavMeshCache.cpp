#include "engine/nav/NavMeshCache.h"

#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

NavMeshCache::Result NavMeshCache::LoadOrBake(const std::string& path, const NavGeometry& geometry,
                                              const NavBakeSettings& settings) {
  Result result;
  const uint64_t hash = NavMeshBuilder::SourceHash(geometry, settings);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    auto cached = std::make_unique<NavMesh>();
    if (cached->Load(path)) {
      if (cached->Info().sourceHash == hash) {
        result.mesh = std::move(cached);
        result.source = Source::Cache;
        return result;
      }
      Log::Info("Navigation mesh " + path + " was baked from other geometry or settings; baking it again");
    }
  }
  result.mesh = NavMeshBuilder::Bake(geometry, settings, &result.report);
  if (!result.mesh) return result;
  result.source = Source::Baked;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  result.mesh->Save(path);
  return result;
}

}  // namespace engine
