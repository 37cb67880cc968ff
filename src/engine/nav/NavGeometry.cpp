/*
 * Collects triangles for a navigation mesh bake in three parallel arrays: vertices, three indices
 * per triangle and one area id per triangle. The Add methods append to all three and offset new
 * indices by the vertex count they find, so earlier triangles stay valid. Ribbons, boxes and
 * rectangles are all reduced to AddQuad. Validate checks the finished arrays before use, and Hash
 * digests them.
 */
#include "engine/nav/NavGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// Takes the running hash and returns it updated, so Hash can chain several arrays; the order of
// the calls matters.
uint64_t Mix(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

void NavGeometry::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, uint8_t area) {
  const int base = static_cast<int>(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  indices.insert(indices.end(), {base, base + 1, base + 2});
  areas.push_back(area);
}

void NavGeometry::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint8_t area) {
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), {a, b, c, d});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  areas.insert(areas.end(), {area, area});
}

void NavGeometry::AddRectangle(float minX, float minZ, float maxX, float maxZ, float y, uint8_t area) {
  AddQuad({minX, y, minZ}, {minX, y, maxZ}, {maxX, y, maxZ}, {maxX, y, minZ}, area);
}

void NavGeometry::AddRibbon(const std::vector<Vec3>& centreline, float width, uint8_t area) {
  const size_t n = centreline.size();
  // Written as a negated comparison so that a NaN width is rejected too.
  if (n < 2 || !(width > 0.0f)) return;
  // The sideways unit vector (on x/z) of segment i.
  auto side = [&](size_t i) {
    const Vec3 d = centreline[i + 1] - centreline[i];
    const Vec2 f = Vec2(d.x, d.z).Normalized();
    return Vec2(f.y, -f.x);
  };
  // Corner points are pushed out from the centreline by half the width and keep its height, so the
  // strip is level from side to side. Neighbouring quads use the same corner points.
  const float half = width * 0.5f;
  std::vector<Vec3> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    Vec2 offset;
    if (i == 0) {
      offset = side(0) * half;
    } else if (i + 1 == n) {
      offset = side(n - 2) * half;
    } else {
      const Vec2 a = side(i - 1), b = side(i);
      // The sum of both unit normals points along the bend's bisector. Below 0.5 in squared
      // length, a turn beyond about 139 degrees, it is too short to give a useful direction.
      const Vec2 sum = a + b;
      const Vec2 mitre = sum.LengthSquared() < 0.5f ? a : sum.Normalized();  // a near U-turn: no mitre
      // Dividing by the cosine of half the turn keeps the full width along both segments: a 90
      // degree bend gives half / 0.707, about 1.41 times half. The floor of 0.5 limits the factor
      // to 2.
      offset = mitre * (half / std::max(Vec2::Dot(mitre, a), 0.5f));
    }
    left[i] = centreline[i] - Vec3(offset.x, 0.0f, offset.y);
    right[i] = centreline[i] + Vec3(offset.x, 0.0f, offset.y);
  }
  for (size_t i = 0; i + 1 < n; ++i) AddQuad(left[i], left[i + 1], right[i + 1], right[i], area);
}

void NavGeometry::AddBox(const Vec3& min, const Vec3& max, uint8_t area) {
  // Corners 0 to 3 go round the bottom and 4 to 7 lie above them in the same order.
  const Vec3 c[8] = {{min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, min.y, max.z}, {min.x, min.y, max.z},
                     {min.x, max.y, min.z}, {max.x, max.y, min.z}, {max.x, max.y, max.z}, {min.x, max.y, max.z}};
  AddQuad(c[4], c[7], c[6], c[5], area);  // top
  AddQuad(c[0], c[4], c[5], c[1], area);  // -z side
  AddQuad(c[1], c[5], c[6], c[2], area);  // +x side
  AddQuad(c[2], c[6], c[7], c[3], area);  // +z side
  AddQuad(c[3], c[7], c[4], c[0], area);  // -x side
}

void NavGeometry::AddMesh(const std::vector<Vec3>& meshVertices, const std::vector<uint32_t>& meshIndices,
                          uint8_t area) {
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), meshVertices.begin(), meshVertices.end());
  // An index past the vertices stays out of range, for Validate to report.
  for (uint32_t i : meshIndices) indices.push_back(i < meshVertices.size() ? base + static_cast<int>(i) : -1);
  areas.insert(areas.end(), meshIndices.size() / 3, area);
}

void NavGeometry::Append(const NavGeometry& other) {
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  for (int i : other.indices) indices.push_back(base + i);
  areas.insert(areas.end(), other.areas.begin(), other.areas.end());
}

Bounds NavGeometry::ComputeBounds() const {
  Bounds b;
  // Goes through the indices, so unused vertices do not widen the bounds, and skips bad ones so
  // that it can run before Validate.
  for (int i : indices)
    if (i >= 0 && i < static_cast<int>(vertices.size())) b.Encapsulate(vertices[i]);
  return b;
}

// Stops at the first fault and leaves `error` untouched on success. Empty geometry passes.
bool NavGeometry::Validate(std::string& error) const {
  if (indices.size() % 3 != 0) {
    error = "the index count is not a multiple of three";
    return false;
  }
  if (areas.size() != indices.size() / 3) {
    error = "there are " + std::to_string(areas.size()) + " area ids for " + std::to_string(indices.size() / 3) +
            " triangles";
    return false;
  }
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || indices[i] >= static_cast<int>(vertices.size())) {
      error = "triangle " + std::to_string(i / 3) + " uses vertex " + std::to_string(indices[i]) + " of " +
              std::to_string(vertices.size());
      return false;
    }
  for (const Vec3& v : vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      error = "a vertex is not a number";
      return false;
    }
  for (size_t i = 0; i < areas.size(); ++i)
    if (areas[i] > kNavMaxArea) {
      error = "triangle " + std::to_string(i) + " has area id " + std::to_string(areas[i]) + " (at most " +
              std::to_string(kNavMaxArea) + ")";
      return false;
    }
  return true;
}

uint64_t NavGeometry::Hash() const {
  uint64_t h = 0xcbf29ce484222325ull;
  // The counts go in first so that the same bytes divided differently between the arrays give
  // another hash.
  const uint64_t counts[3] = {vertices.size(), indices.size(), areas.size()};
  h = Mix(h, counts, sizeof counts);
  if (!vertices.empty()) h = Mix(h, vertices.data(), vertices.size() * sizeof(Vec3));
  if (!indices.empty()) h = Mix(h, indices.data(), indices.size() * sizeof(int));
  if (!areas.empty()) h = Mix(h, areas.data(), areas.size());
  return h;
}

}  // namespace engine
