#include "engine/render/Mesh.h"

#include <cmath>

namespace engine {

PackedNormal::operator Vec3() const {
  // Sign-extend each 10-bit field.
  auto field = [this](int shift) {
    const int v = static_cast<int>((bits_ >> shift) & 0x3ffu);
    return static_cast<float>(v >= 512 ? v - 1024 : v) / 511.0f;
  };
  const Vec3 n = Vec3(field(0), field(10), field(20)).Normalized();
  return n == Vec3::Zero() ? Vec3::Up() : n;
}

void Mesh::RecalculateBounds() {
  ++version_;
  bounds_ = Bounds{};
  if (positions.empty()) return;
  // Plain comparisons the compiler can vectorise: a dynamic mesh (the skid
  // marks' thousands of vertices) recomputes this every frame it changes.
  Vec3 lo = positions[0], hi = positions[0];
  for (const Vec3& p : positions) {
    lo.x = p.x < lo.x ? p.x : lo.x;
    lo.y = p.y < lo.y ? p.y : lo.y;
    lo.z = p.z < lo.z ? p.z : lo.z;
    hi.x = p.x > hi.x ? p.x : hi.x;
    hi.y = p.y > hi.y ? p.y : hi.y;
    hi.z = p.z > hi.z ? p.z : hi.z;
  }
  bounds_.min = lo;
  bounds_.max = hi;
  bounds_.valid = true;
}

void Mesh::RecalculateNormals() {
  // Summed in full precision, packed at the end.
  std::vector<Vec3> sums(positions.size(), Vec3::Zero());
  const size_t n = positions.size();
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= n || b >= n || c >= n) continue;
    // Clockwise seen from the front: (b - a) x (c - a) points out of the front
    // in our left-handed frame; its length is twice the area (the weight).
    const Vec3 face = Vec3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
    sums[a] += face;
    sums[b] += face;
    sums[c] += face;
  }
  normals.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec3 unit = sums[i].Normalized();
    normals[i] = unit == Vec3::Zero() ? Vec3::Up() : unit;
  }
}

void Mesh::RecalculateTangents() {
  const size_t n = positions.size();
  if (uvs.size() != n || normals.size() != n) {
    tangents.clear();
    return;
  }
  std::vector<Vec3> tan(n, Vec3::Zero()), bit(n, Vec3::Zero());
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= n || b >= n || c >= n) continue;
    const Vec3 e1 = positions[b] - positions[a], e2 = positions[c] - positions[a];
    const Vec2 d1 = uvs[b] - uvs[a], d2 = uvs[c] - uvs[a];
    const float det = d1.x * d2.y - d2.x * d1.y;
    if (std::fabs(det) < 1e-12f) continue;
    const float r = 1.0f / det;
    const Vec3 t = (e1 * d2.y - e2 * d1.y) * r;
    const Vec3 bt = (e2 * d1.x - e1 * d2.x) * r;
    for (uint32_t k : {a, b, c}) {
      tan[k] += t;
      bit[k] += bt;
    }
  }
  tangents.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec3 nr = normals[i];
    Vec3 t = (tan[i] - nr * Vec3::Dot(nr, tan[i])).Normalized();
    if (t == Vec3::Zero()) {
      // Any direction across the normal will do for a surface without uv gradient.
      t = Vec3::Cross(std::fabs(nr.y) < 0.99f ? Vec3::Up() : Vec3::Right(), nr).Normalized();
    }
    const float w = Vec3::Dot(Vec3::Cross(nr, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
    tangents[i] = Vec4(t, w);
  }
}

void Mesh::Append(const Mesh& other, const Mat4& transform) {
  const size_t base = positions.size();
  const size_t add = other.positions.size();
  const bool hadAny = base > 0;

  // Keep every optional stream either empty or full length: fill the side
  // that lacks one with a neutral value.
  auto merge = [&](auto& mine, const auto& theirs, auto neutral, auto convert) {
    if (mine.empty() && theirs.empty()) return;
    if (mine.empty() && hadAny) mine.assign(base, neutral);
    if (theirs.empty()) {
      mine.insert(mine.end(), add, neutral);
    } else {
      for (const auto& v : theirs) mine.push_back(convert(v));
    }
  };

  // Normals follow the inverse transpose so scaled parts stay lit correctly.
  const Mat4 normalMatrix = transform.Inverse().Transposed();
  for (const Vec3& p : other.positions) positions.push_back(transform.MultiplyPoint3x4(p));
  merge(normals, other.normals, Vec3::Up(),
        [&](const Vec3& v) { return normalMatrix.MultiplyVector(v).Normalized(); });
  merge(colors, other.colors, Color32{}, [](const Color32& c) { return c; });
  merge(uvs, other.uvs, Vec2{0, 0}, [](const Vec2& v) { return v; });
  merge(tangents, other.tangents, Vec4{1, 0, 0, 1}, [&](const Vec4& t) {
    return Vec4(transform.MultiplyVector(t.xyz()).Normalized(), t.w);
  });

  // A transform that mirrors (negative determinant) would turn faces inside
  // out; swap the winding to keep them facing outwards.
  const Vec3 ax = transform.MultiplyVector(Vec3::Right());
  const Vec3 ay = transform.MultiplyVector(Vec3::Up());
  const Vec3 az = transform.MultiplyVector(Vec3::Forward());
  const bool mirrored = Vec3::Dot(Vec3::Cross(ax, ay), az) < 0.0f;
  // No exact reserve here: models are built from thousands of appends, and an
  // exact reserve each time would copy the whole index list every time.
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    const uint32_t a = other.indices[i] + static_cast<uint32_t>(base);
    const uint32_t b = other.indices[i + 1] + static_cast<uint32_t>(base);
    const uint32_t c = other.indices[i + 2] + static_cast<uint32_t>(base);
    indices.push_back(a);
    indices.push_back(mirrored ? c : b);
    indices.push_back(mirrored ? b : c);
  }
  // Grow the bounds by what was added instead of rescanning the whole mesh.
  if (hadAny && !bounds_.valid) RecalculateBounds();
  for (size_t i = base; i < positions.size(); ++i) bounds_.Encapsulate(positions[i]);
  ++version_;
}

void Mesh::Clear() {
  positions.clear();
  normals.clear();
  colors.clear();
  uvs.clear();
  tangents.clear();
  indices.clear();
  MarkChanged();
}

}  // namespace engine
