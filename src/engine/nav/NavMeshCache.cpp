/*
 * Finds a navigation mesh by the hash of its geometry and settings, and bakes one when no matching
 * copy can be loaded. LoadOrBake hashes the input first, then sends an empty path to an in-memory
 * map shared under a mutex and any other path to a file. Both routes parse stored bytes into a new
 * NavMesh, so each caller owns its mesh. A fresh bake is stored for later calls, unless the path
 * is a folder.
 */
#include "engine/nav/NavMeshCache.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Meshes baked without a cache file, by the hash of what they were baked
// from: a run with no data folder bakes each map once.
struct MemoryCache {
  std::mutex mutex;
  std::map<uint64_t, std::vector<uint8_t>> meshes;
};
MemoryCache& Memory() {
  static MemoryCache cache;
  return cache;
}

NavMeshCache::Result LoadOrBakeInMemory(uint64_t hash, const NavGeometry& geometry, const NavBakeSettings& settings) {
  NavMeshCache::Result result;
  MemoryCache& memory = Memory();
  {
    std::lock_guard<std::mutex> lock(memory.mutex);
    auto it = memory.meshes.find(hash);
    if (it != memory.meshes.end()) {
      auto mesh = std::make_unique<NavMesh>();
      // Bytes that fail to parse fall through to a fresh bake, which replaces the entry.
      if (mesh->FromBytes(it->second.data(), it->second.size(), "the in-memory navigation mesh")) {
        result.mesh = std::move(mesh);
        result.source = NavMeshCache::Source::Cache;
        return result;
      }
    }
  }
  // The lock is not held during the bake, so a long bake does not block callers that want other
  // meshes.
  result.mesh = NavMeshBuilder::Bake(geometry, settings, &result.report);
  if (!result.mesh) return result;
  result.source = NavMeshCache::Source::Baked;
  std::lock_guard<std::mutex> lock(memory.mutex);
  memory.meshes[hash] = result.mesh->ToBytes();
  return result;
}

}  // namespace

NavMeshCache::Result NavMeshCache::LoadOrBake(const std::string& path, const NavGeometry& geometry,
                                              const NavBakeSettings& settings) {
  const uint64_t hash = NavMeshBuilder::SourceHash(geometry, settings);
  if (path.empty()) return LoadOrBakeInMemory(hash, geometry, settings);

  Result result;
  bool canWrite = true;
  const FileBytes file = ReadRegularFile(path, NavMesh::kMaxFileBytes);
  if (file) {
    auto cached = std::make_unique<NavMesh>();
    if (cached->FromBytes(file.bytes.data(), file.bytes.size(), path)) {  // logs its own line on a fault
      if (cached->Info().sourceHash == hash) {
        result.mesh = std::move(cached);
        result.source = Source::Cache;
        return result;
      }
      Log::Info("Navigation mesh " + path + " was baked from other geometry or settings; baking it again");
    }
  } else if (file.error != FileReadError::Missing) {
    // A FIFO or a link is replaced by the new file; a folder is left alone.
    std::error_code ec;
    // The error_code overload does not throw on a failed lookup; it returns false, which leaves
    // writing allowed.
    canWrite = !std::filesystem::is_directory(path, ec);
    Log::Warning("Navigation mesh " + path + " " + file.why + "; baking it again" +
                 (canWrite ? "" : " without caching it"));
  }
  result.mesh = NavMeshBuilder::Bake(geometry, settings, &result.report);
  if (!result.mesh) return result;
  result.source = Source::Baked;
  if (!canWrite) return result;
  std::error_code ec;
  // A bare file name has an empty parent path, and then there is no folder to create.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  result.mesh->Save(path);
  return result;
}

}  // namespace engine
