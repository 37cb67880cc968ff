// NavMeshCache: how a map generator gets its navigation mesh. The mesh is
// loaded from the cache file when that file was baked from the same geometry
// and settings (its recorded source hash matches); otherwise it is baked and
// written to the file for the next run. A damaged or stale file, or one that
// is not a regular file of bounded size (a folder, a FIFO, a link to a
// device), costs one log line and a fresh bake, never a failed start or a
// hang. With no path the mesh is kept in memory instead (by what it was
// baked from), so a run without a data folder still has its meshes and bakes
// each once.
//
//   NavGeometry roads;
//   for (const RoadQuad& q : map.roadQuads) roads.AddQuad(q.a, q.b, q.c, q.d);
//   auto mesh = NavMeshCache::LoadOrBake(cacheDir + "/Map0.navmesh", roads, NavBakeSettings{});
#pragma once

#include <memory>
#include <string>

#include "engine/nav/NavBakeSettings.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"

namespace engine {

class NavMeshCache {
 public:
  enum class Source { Cache, Baked, Failed };

  struct Result {
    std::unique_ptr<NavMesh> mesh;  // null only when the bake failed
    Source source = Source::Failed;
    NavBakeReport report;  // filled when baked
  };

  // Creates the file's folder when needed. A file that cannot be written is
  // logged; the baked mesh is still returned. "" = the in-memory cache.
  static Result LoadOrBake(const std::string& path, const NavGeometry& geometry, const NavBakeSettings& settings);
};

}  // namespace engine
