// NavMeshBuilder: bakes a tiled navigation mesh from triangles. Each tile is
// voxelised, filtered for the agent (height, climb, slope, radius),
// partitioned into convex polygons and added to the mesh; tiles are baked in
// parallel and the result does not depend on the thread count. Measured on a
// 4.5 km grid city of 12 m roads at the defaults (bench/nav, Release): about
// 10 s on one thread, 2.3 s on four, 1.1 s on eight; the game's generated
// maps, with fewer roads, take 0.2-0.3 s on eight.
#pragma once

#include <memory>
#include <string>

#include "engine/nav/NavBakeSettings.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"

namespace engine {

struct NavBakeReport {
  int tilesX = 0, tilesZ = 0;  // the tile grid
  int tilesBaked = 0;          // tiles with polygons
  int polygons = 0;
  int maxPolygonsPerTile = 0;
  double seconds = 0.0;  // wall-clock bake time
  std::string error;     // empty on success
};

class NavMeshBuilder {
 public:
  // Returns the mesh, or null after one log line (bad input, nothing
  // drivable, a mesh too large for 32-bit polygon references).
  static std::unique_ptr<NavMesh> Bake(const NavGeometry& geometry, const NavBakeSettings& settings,
                                       NavBakeReport* report = nullptr);
  // The digest a bake of this input records in its mesh (NavMeshInfo::sourceHash).
  static uint64_t SourceHash(const NavGeometry& geometry, const NavBakeSettings& settings);
};

}  // namespace engine
