// Skidmarks: the scene's one tyre-trail mesh. Wheels record mark sections
// (AddSkidMark) while they slide; after all per-frame updates the sections
// recorded since the last update become quads of a single dynamic mesh of
// MaxMarks quad slots, written in a cycle, so the newest MaxMarks segments
// are on the road and each new one overwrites the oldest.
//
// Sections live in a ring keyed by their id (id modulo its size), big enough
// for every section not yet turned into a quad and every section those link
// back to; a section older than that is gone and links to it draw nothing.
// A section joins the section its own trail recorded last (the id it is
// given), so two wheels sliding at once draw two clean trails. A segment
// linking back across a gap (a wheel landing after a long jump while other
// trails were drawn) fades out with the age of the section it links to.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {
class MeshRenderer;
}

// One recorded point of a trail.
struct MarkSection {
  engine::Vec3 pos;
  engine::Vec3 normal;
  engine::Vec4 tangent;
  engine::Vec3 posl;
  engine::Vec3 posr;
  float intensity = 0.0f;
  int lastIndex = -1;  // previous section of the same trail; -1 starts a trail
};

class Skidmarks : public engine::Component {
 public:
  static Skidmarks* Instance;

  int MaxMarks = 1024;
  float GroundOffset = 0.02f;
  // Sections further apart than this (metres) are not joined: a wheel lays
  // one a physics step, about a metre apart at top speed.
  static constexpr float kLongestLink = 20.0f;
  // The ring of sections: id i lives at i modulo its size (2 x MaxMarks).
  std::vector<MarkSection> SkidmarkData;
  int LastSkidmarkUID = 0;  // the id the next section gets
  int LastUpdatedSkidID = 0;
  int LastSkidmarkUpdateUID = 0;
  std::vector<engine::Vec3> CachedVertices, CachedNormals;
  std::vector<engine::Vec4> CachedTangents;
  std::vector<engine::Color> CachedColors;
  std::vector<engine::Vec2> CachedUVs;
  std::vector<int> CachedTriangles;
  engine::MeshRenderer* meshFilter = nullptr;

  // Records a section and returns its id, or -1 (nothing recorded) for a
  // negative intensity. `LastIndex` is the id of the trail's previous
  // section, -1 to start a trail.
  int AddSkidMark(engine::Vec3 pos, engine::Vec3 normal, float intensity, int LastIndex, float width = 0.275f);
  // The section of that id, or null once the ring has reused its place.
  const MarkSection* Section(int id) const;
  // Sections the ring keeps.
  int RingSize() const { return static_cast<int>(SkidmarkData.size()); }
  const engine::MeshPtr& TrailMesh() const { return mesh_; }
  // The dark, alpha-blended trail material, drawn pulled towards the camera.
  static engine::MaterialPtr TrailMaterial();

  // Turns the new sections into quads (the after-frame step; public for tests).
  void UpdateMesh();

  void Awake() override;
  void LateUpdate() override { UpdateMesh(); }
  void OnDestroy() override;
  unsigned Phases() const override { return kLateUpdate; }

 private:
  MarkSection* Slot(int id);
  std::vector<int> ids_;  // the id each ring slot holds, -1 when empty
  engine::MeshPtr mesh_;
};
