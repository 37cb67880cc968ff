// NavBakeSettings: the agent and voxel parameters of a navigation mesh bake.
// Defaults suit cars on city roads: a 0.5 m grid, 128 m tiles (a 4.5 km city
// is 36 x 36 tiles), an agent 1 m in radius and 2 m tall.
#pragma once

#include <cstdint>

namespace engine {

struct NavBakeSettings {
  enum class Partition { Watershed, Monotone, Layers };

  // Voxel grid: horizontal and vertical cell size (metres).
  float cellSize = 0.5f;
  float cellHeight = 0.2f;
  // The agent: the mesh keeps `agentRadius` away from edges and walls.
  float agentRadius = 1.0f;
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.6f;   // steps and kerbs up to this height are crossed
  float agentMaxSlope = 45.0f;  // degrees
  // Side of a square tile in metres (rounded to whole cells).
  float tileSize = 128.0f;
  // Islands smaller than minRegionArea (m^2) are dropped; regions smaller
  // than mergeRegionArea are merged into neighbours.
  float minRegionArea = 16.0f;
  float mergeRegionArea = 100.0f;
  // Contour simplification: longest border edge (metres, 0 = unlimited) and
  // the largest deviation from the voxel outline (in cells).
  float edgeMaxLength = 40.0f;
  float edgeMaxErrorCells = 1.3f;
  int maxVertsPerPoly = 6;  // 3..6
  // Height detail: sample spacing (metres, 0 = polygon corners only) and error (metres).
  float detailSampleDistance = 3.0f;
  float detailSampleMaxError = 0.2f;
  Partition partition = Partition::Watershed;
  // Tiles are independent; they are baked on this many threads (0 = one per
  // core, at most 8). The result does not depend on the thread count.
  int threads = 0;

  // A digest of every field that changes the result (not `threads`).
  uint64_t Hash() const;
};

}  // namespace engine
