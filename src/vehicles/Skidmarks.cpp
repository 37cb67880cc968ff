#include "vehicles/Skidmarks.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

using engine::Vec3;
using engine::Vec4;

Skidmarks* Skidmarks::Instance = nullptr;

engine::MaterialPtr Skidmarks::TrailMaterial() {
  auto m = std::make_shared<engine::Material>();
  m->name = "Skidmarks";
  m->baseColor = engine::Color(0.05f, 0.05f, 0.05f, 1.0f);
  m->useVertexColors = true;
  m->blend = engine::BlendMode::AlphaBlend;
  m->lit = false;
  m->depthBias = 2.0f;
  return m;
}

void Skidmarks::Awake() {
  Instance = this;
  MaxMarks = std::max(1, MaxMarks);
  const size_t quads = static_cast<size_t>(MaxMarks) + 1;
  // Every section not yet drawn plus every section those link back to lies
  // within MaxMarks ids of the newest, so twice that always suffices.
  SkidmarkData.assign(static_cast<size_t>(MaxMarks) * 2, MarkSection{});
  ids_.assign(SkidmarkData.size(), -1);
  CachedVertices.assign(quads * 4, Vec3::Zero());
  CachedNormals.assign(quads * 4, Vec3::Zero());
  CachedTangents.assign(quads * 4, Vec4{});
  CachedColors.assign(quads * 4, engine::Color::Clear());
  CachedUVs.assign(quads * 4, engine::Vec2{});
  CachedTriangles.assign(quads * 6, 0);
  for (int q = 0; q < MaxMarks; ++q) {
    const size_t v = static_cast<size_t>(q) * 4, t = static_cast<size_t>(q) * 6;
    CachedUVs[v + 0] = {0, 0};
    CachedUVs[v + 1] = {1, 0};
    CachedUVs[v + 2] = {0, 1};
    CachedUVs[v + 3] = {1, 1};
    const int b = q * 4;
    const int tri[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
    std::copy(tri, tri + 6, CachedTriangles.begin() + static_cast<long>(t));
  }
  meshFilter = gameObject().GetComponent<engine::MeshRenderer>();
  if (!meshFilter) meshFilter = gameObject().AddComponent<engine::MeshRenderer>();
  mesh_ = std::make_shared<engine::Mesh>("Skidmarks");
  mesh_->dynamic = true;
  meshFilter->SetMesh(mesh_);
  if (!meshFilter->sharedMaterial()) meshFilter->SetSharedMaterial(TrailMaterial());
  meshFilter->castShadows = false;
}

void Skidmarks::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

MarkSection* Skidmarks::Slot(int id) {
  if (id < 0 || SkidmarkData.empty()) return nullptr;
  const size_t i = static_cast<size_t>(id) % SkidmarkData.size();
  return ids_[i] == id ? &SkidmarkData[i] : nullptr;
}

const MarkSection* Skidmarks::Section(int id) const { return const_cast<Skidmarks*>(this)->Slot(id); }

int Skidmarks::AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int LastIndex, float width) {
  if (intensity > 1) intensity = 1;
  if (intensity < 0 || SkidmarkData.empty()) return -1;
  const int id = LastSkidmarkUID++;
  const size_t at = static_cast<size_t>(id) % SkidmarkData.size();
  ids_[at] = id;
  MarkSection& curr = SkidmarkData[at];
  curr = MarkSection{};
  curr.intensity = intensity;
  curr.normal = normal;
  curr.pos = pos + normal * GroundOffset;
  // The trail's own previous section, not simply the one recorded before.
  MarkSection* last = LastIndex != -1 ? Slot(LastIndex) : nullptr;
  // A section far from its trail's last one (the bike went through the map's
  // seam, or was put back at a spawn) starts a new trail: the link would lay
  // one quad across the city.
  if (last && (curr.pos - last->pos).LengthSquared() > kLongestLink * kLongestLink) last = nullptr;
  curr.lastIndex = last ? LastIndex : -1;
  if (last) {
    const Vec3 dir = curr.pos - last->pos;
    Vec3 x = Vec3::Cross(dir, normal);
    x = x.Length() > 1e-5f ? x.Normalized() : Vec3::Zero();
    curr.tangent = Vec4{x.x, x.y, x.z, 1};
    curr.posl = curr.pos + x * (width * 0.5f);
    curr.posr = curr.pos - x * (width * 0.5f);
    if (last->lastIndex == -1) {
      last->tangent = curr.tangent;
      last->posl = last->pos + x * (width * 0.5f);
      last->posr = last->pos - x * (width * 0.5f);
    }
  }
  return id;
}

void Skidmarks::UpdateMesh() {
  int n = LastSkidmarkUID - LastSkidmarkUpdateUID;
  if (LastSkidmarkUID == 0 || n <= 0 || !mesh_) return;
  // More new sections than quad slots: the oldest would be overwritten in
  // this very update, so they are skipped.
  if (n > MaxMarks) {
    LastSkidmarkUpdateUID = LastSkidmarkUID - MaxMarks;
    n = MaxMarks;
  }
  const float M = static_cast<float>(MaxMarks);
  engine::Mesh& m = *mesh_;
  // The mesh holds the whole buffers from the first update on; later frames
  // copy over only the quad slots they rewrote.
  const bool full = m.positions.size() != CachedVertices.size();
  for (int k = 0; k < n; ++k) {
    const int id = LastSkidmarkUpdateUID;
    const int s = LastUpdatedSkidID;
    const MarkSection* curr = Slot(id);
    // A link older than MaxMarks ids has lost its section (and its quad).
    MarkSection* last = curr && curr->lastIndex != -1 && curr->lastIndex > id - MaxMarks ? Slot(curr->lastIndex) : nullptr;
    if (curr && last) {
      if (last->posl == Vec3::Zero()) last->posl = curr->posl;
      if (last->posr == Vec3::Zero()) last->posr = curr->posr;
      const size_t v = static_cast<size_t>(s) * 4;
      CachedVertices[v + 0] = last->posl;
      CachedVertices[v + 1] = last->posr;
      CachedVertices[v + 2] = curr->posl;
      CachedVertices[v + 3] = curr->posr;
      CachedNormals[v + 0] = CachedNormals[v + 1] = last->normal;
      CachedNormals[v + 2] = CachedNormals[v + 3] = curr->normal;
      CachedTangents[v + 0] = CachedTangents[v + 1] = last->tangent;
      CachedTangents[v + 2] = CachedTangents[v + 3] = curr->tangent;
      // Age of the linked section in ids: full within half the slots, fading to nothing at all of them.
      const float oldest = static_cast<float>(id) - M;
      const float f = engine::Clamp01((static_cast<float>(curr->lastIndex) - oldest) / ((static_cast<float>(id) - M * 0.5f) - oldest));
      CachedColors[v + 0] = CachedColors[v + 1] = engine::Color(0, 0, 0, f * last->intensity);
      CachedColors[v + 2] = CachedColors[v + 3] = engine::Color(0, 0, 0, f * curr->intensity);
      if (!full)
        for (size_t i = v; i < v + 4; ++i) {
          m.positions[i] = CachedVertices[i];
          m.normals[i] = CachedNormals[i];
          m.tangents[i] = CachedTangents[i];
          m.colors[i] = CachedColors[i];
        }
    }
    LastUpdatedSkidID = s + 1 >= MaxMarks ? 0 : s + 1;
    ++LastSkidmarkUpdateUID;
  }
  if (full) {
    m.positions = CachedVertices;
    m.normals.assign(CachedNormals.begin(), CachedNormals.end());
    m.tangents = CachedTangents;
    m.colors.assign(CachedColors.begin(), CachedColors.end());
    m.uvs = CachedUVs;
    m.indices.assign(CachedTriangles.begin(), CachedTriangles.end());
  }
  m.RecalculateBounds();
}
