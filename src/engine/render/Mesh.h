// Mesh: geometry on the CPU side — positions, normals, colours, texture
// coordinates, tangents and triangles — shared by any number of renderers.
// A static mesh is uploaded once; a dynamic one (skid marks, trails) is
// rewritten freely and re-uploaded when its version changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A unit normal in four bytes (10 bits a component, signed), as meshes keep
// their normals: a third of a Vec3, and within a tenth of a degree of it,
// which lighting cannot show. Reads back as a unit Vec3 (Up for a zero one).
class PackedNormal {
 public:
  constexpr PackedNormal() : bits_(Pack(0, 1, 0)) {}
  PackedNormal(const Vec3& n) : bits_(Pack(n.x, n.y, n.z)) {}  // NOLINT(google-explicit-constructor)
  PackedNormal(float x, float y, float z) : bits_(Pack(x, y, z)) {}
  operator Vec3() const;  // NOLINT(google-explicit-constructor)
  bool operator==(const PackedNormal&) const = default;

 private:
  static constexpr uint32_t Field(float v) {
    const float c = v <= -1.0f ? -1.0f : v >= 1.0f ? 1.0f : v;
    const int q = static_cast<int>(c * 511.0f + (c < 0 ? -0.5f : 0.5f));
    return static_cast<uint32_t>(q) & 0x3ffu;
  }
  static constexpr uint32_t Pack(float x, float y, float z) { return Field(x) | Field(y) << 10 | Field(z) << 20; }
  uint32_t bits_;
};

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) : name(std::move(name)) {}

  std::string name;
  std::vector<Vec3> positions;
  std::vector<PackedNormal> normals;  // empty, or one per position
  std::vector<Color32> colors;  // empty, or one per position (vertex colours, 8 bits a channel)
  std::vector<Vec2> uvs;        // empty, or one per position
  std::vector<Vec4> tangents;   // empty, or one per position (w = handedness)
  std::vector<uint32_t> indices;  // triangles, three per face, clockwise seen from the front

  // Dynamic meshes are expected to change every few frames.
  bool dynamic = false;

  const Bounds& bounds() const { return bounds_; }
  // Bounds from the positions. Counts as a change too: whoever recomputes
  // the bounds has edited the arrays, and the renderer must upload them.
  void RecalculateBounds();
  // Smooth normals from the triangles (area weighted).
  void RecalculateNormals();
  // Tangents from the uvs and normals (w = handedness); clears them when
  // either stream is missing.
  void RecalculateTangents();
  // Appends another mesh's data, transformed (colours filled in if one side has them).
  void Append(const Mesh& other, const Mat4& transform = Mat4::Identity());
  void Clear();
  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }

  // Bumped by MarkChanged(); the renderer re-uploads when it differs from
  // what it last saw. Call after editing the arrays.
  uint64_t Version() const { return version_; }
  void MarkChanged() { RecalculateBounds(); }

 private:
  Bounds bounds_;
  uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

// The one shared mesh with these contents: identical static meshes made
// separately (every car of a kind building its own wheels) are kept once,
// for as long as any user holds it. A dynamic mesh is never shared. A mesh
// got this way may be drawn by many: it is not edited afterwards.
MeshPtr ShareMesh(Mesh mesh);

}  // namespace engine
