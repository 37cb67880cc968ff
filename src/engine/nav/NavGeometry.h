// NavGeometry: the triangles a navigation mesh is baked from. A map hands in
// its drivable surfaces (roads, junctions, ramps) with a non-zero area id and,
// optionally, solid geometry that only blocks (kerbs, buildings) with area 0.
// Winding does not matter: a walkable triangle is judged by its slope alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Area ids: 0 blocks but is never driven on; 1..15 are drivable areas that
// queries can select with a mask bit (1 << area).
inline constexpr uint8_t kNavAreaBlocked = 0;
inline constexpr uint8_t kNavAreaDrivable = 1;
inline constexpr uint8_t kNavMaxArea = 15;

class NavGeometry {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> indices;    // three per triangle
  std::vector<uint8_t> areas;  // one per triangle

  void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, uint8_t area = kNavAreaDrivable);
  // Two triangles (a, b, c) and (a, c, d); the corners go round the quad.
  void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint8_t area = kNavAreaDrivable);
  // A flat axis-aligned rectangle at height y, e.g. a road segment.
  void AddRectangle(float minX, float minZ, float maxX, float maxZ, float y, uint8_t area = kNavAreaDrivable);
  // A road of constant width along a polyline (a street's sampled
  // centreline): one quad per segment, mitred at the bends so the strip has
  // no gaps or overlaps there (very sharp bends are capped at twice the width).
  void AddRibbon(const std::vector<Vec3>& centreline, float width, uint8_t area = kNavAreaDrivable);
  // A closed box (five faces, no floor), blocking by default: buildings, kerbs.
  void AddBox(const Vec3& min, const Vec3& max, uint8_t area = kNavAreaBlocked);
  // An indexed mesh (three indices per triangle), all of one area; the
  // usual form of a map's road surface.
  void AddMesh(const std::vector<Vec3>& meshVertices, const std::vector<uint32_t>& meshIndices,
               uint8_t area = kNavAreaDrivable);
  // Appends another geometry's triangles.
  void Append(const NavGeometry& other);

  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
  Bounds ComputeBounds() const;
  // Checks indices and areas; on a fault writes one line into `error`.
  bool Validate(std::string& error) const;
  // A 64-bit digest of the triangles, so a cached bake can tell its input changed.
  uint64_t Hash() const;
};

}  // namespace engine
