// The Detour side of NavMesh: the tiled dtNavMesh, its query object and the
// scratch buffers of path searches. Private to the nav module; nothing
// outside src/engine/nav includes this header.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/nav/NavMesh.h"

namespace engine {

// One tile's Detour data, allocated with dtAlloc.
struct NavTileBlob {
  unsigned char* data = nullptr;
  int size = 0;
};

struct NavMesh::Impl {
  struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };

  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  NavMeshInfo info;
  Bounds bounds;
  int tileCount = 0;
  int polygonCount = 0;

  // Path search scratch, reused between queries.
  std::vector<dtPolyRef> segment;
  std::vector<dtPolyRef> corridor;
  std::vector<float> straight;
  std::vector<unsigned char> straightFlags;
  std::vector<dtPolyRef> straightRefs;

  // Area-weighted polygon table for random points, built on first use per mask.
  bool randomTableBuilt = false;
  uint32_t randomTableMask = 0;
  std::vector<dtPolyRef> randomPolys;
  std::vector<double> randomCumulative;

  // Builds a mesh from tiles; takes ownership of every blob (freed on failure).
  // On failure returns null and writes one line into `error`.
  static std::unique_ptr<Impl> Create(const dtNavMeshParams& params, std::vector<NavTileBlob>& tiles,
                                      const NavMeshInfo& info, std::string& error);
};

// The largest node pool Detour allows (node indices are 16-bit), and the
// corridor polygons one search round returns; NavMesh.h repeats both.
inline constexpr int kNavQueryNodes = 65535;
inline constexpr int kNavSegmentPolys = 8192;
// Reference bits: Detour packs salt, tile and polygon into 32 bits and needs
// at least 10 salt bits, which leaves 22 for tiles and polygons.
inline constexpr int kNavTileAndPolyBits = 22;

unsigned int NavNextPow2(unsigned int v);
unsigned int NavIlog2(unsigned int v);

}  // namespace engine
