// NavMesh: a baked, tiled navigation mesh and its queries: the nearest point
// on the mesh, a path with corner points between two points, and a random
// point on the mesh. Meshes come from NavMeshBuilder or from a file written
// by Save (a small versioned format with a checksum; a damaged file is
// refused with one log line and leaves the mesh as it was).
//
// Queries share one search state inside the mesh: call them from one thread
// (the game's main thread). A query never fails loudly: a point off the mesh
// simply gives "not found" or an Invalid path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavPath.h"

namespace engine {

class Random;

// Every area (a mask bit per area id, see NavGeometry).
inline constexpr uint32_t kNavAllAreas = 0xFFFFFFFFu;

struct NavHit {
  bool hit = false;
  Vec3 position;          // the point on the mesh
  float distance = 0.0f;  // from the query point
  int area = 0;
};

// How the last CalculatePath went, for benchmarks and diagnosis.
struct NavPathStats {
  int searchRounds = 0;      // A* runs; more than one when a search ran out of room
  int corridorPolygons = 0;  // polygons the path passes through
};

// What the mesh was baked for, kept in its file.
struct NavMeshInfo {
  float agentRadius = 0, agentHeight = 0, agentMaxClimb = 0;
  float cellSize = 0, cellHeight = 0, tileSize = 0;
  uint64_t sourceHash = 0;  // digest of the geometry and settings it was baked from
};

class NavMesh {
 public:
  // An empty mesh: every query finds nothing.
  NavMesh();
  ~NavMesh();
  NavMesh(NavMesh&&) noexcept;
  NavMesh& operator=(NavMesh&&) noexcept;
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  bool IsEmpty() const;
  int TileCount() const;
  int PolygonCount() const;
  Bounds GetBounds() const;
  const NavMeshInfo& Info() const;

  // The mesh surface as triangles (three points each), for debug drawing
  // and checks of a bake.
  std::vector<Vec3> CollectTriangles() const;

  // ---- queries ----
  // The mesh point nearest to `position` no farther than `maxDistance`.
  bool FindNearestPoint(const Vec3& position, float maxDistance, NavHit& hit, uint32_t areaMask = kNavAllAreas) const;
  // A path from `from` to `to`. Both points are first snapped to the mesh
  // within PathSnapExtents() (half sizes of a box). Returns false (and an
  // Invalid path) when either point is off the mesh; a Partial path is
  // still a path and returns true. City-wide paths are supported: when the
  // search runs out of room it continues from where it stopped.
  bool CalculatePath(const Vec3& from, const Vec3& to, NavPath& path, uint32_t areaMask = kNavAllAreas) const;
  const NavPathStats& LastPathStats() const { return lastPathStats_; }
  // Walks the mesh surface in a straight line (on x/z) from the mesh point
  // nearest `from` (within PathSnapExtents) towards `to`. True when an edge
  // of the mesh stops it before `to`: `hit` is where (its distance from the
  // start, on x/z). False when the way is clear (`hit.position` is `to` on
  // the mesh) or `from` is off the mesh (`hit.hit` false). A vehicle asks
  // how much road it has to one side.
  bool Raycast(const Vec3& from, const Vec3& to, NavHit& hit, uint32_t areaMask = kNavAllAreas) const;
  // A point on the mesh, uniformly by area. False on an empty mesh.
  bool SampleRandomPoint(Random& random, Vec3& point, uint32_t areaMask = kNavAllAreas) const;

  // Room of one search round: A* nodes (16..65535, default 65535) and
  // corridor polygons (default 8192). Fewer nodes use less memory and make
  // long paths take more rounds. Kept across Load.
  void SetSearchLimits(int maxNodes, int polygonsPerRound);

  // Any-angle search (on by default) shortcuts the corridor with ray casts
  // while searching: large road polygons otherwise lead A* into staircase
  // detours that overshoot the goal. Off is the plain, cheaper search.
  void SetAnyAngleSearch(bool on) { anyAngle_ = on; }
  bool AnyAngleSearch() const { return anyAngle_; }

  Vec3 PathSnapExtents() const { return pathSnapExtents_; }
  void SetPathSnapExtents(const Vec3& halfExtents) { pathSnapExtents_ = halfExtents; }

  // ---- files ----
  // Writes the mesh atomically (a temporary file renamed over `path`).
  bool Save(const std::string& path) const;
  // Replaces this mesh with the file's. On any fault (also a file that is
  // not a regular file of at most kMaxFileBytes): one log line, false, and
  // the mesh is unchanged.
  bool Load(const std::string& path);
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;
  std::vector<uint8_t> ToBytes() const;
  // `sourceName` names the data in error messages.
  bool FromBytes(const uint8_t* data, size_t size, const std::string& sourceName);

  // The Detour-side state, private to the nav module (the builder makes one).
  struct Impl;
  explicit NavMesh(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
  Vec3 pathSnapExtents_{2.0f, 4.0f, 2.0f};
  bool anyAngle_ = true;
  mutable NavPathStats lastPathStats_;
  int searchNodes_ = 65535;
  int searchPolygons_ = 8192;
  void ApplySearchLimits();
};

}  // namespace engine
