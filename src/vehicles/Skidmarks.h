// Skidmarks: the one scene-wide trail mesh. Wheels record mark sections while
// they slide sideways; after all per-frame updates the new sections become
// quads of a single dynamic mesh that holds the newest MaxMarks quads, the
// oldest slot overwritten first.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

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
  std::vector<MarkSection> SkidmarkData;
  int LastSkidmarkUID = 0;
  int LastUpdatedSkidID = 0;
  int LastSkidmarkUpdateUID = 0;
  std::vector<engine::Vec3> CachedVertices;
  std::vector<engine::Vec3> CachedNormals;
  std::vector<engine::Vec4> CachedTangents;
  std::vector<engine::Color> CachedColors;
  std::vector<engine::Vec2> CachedUVs;
  std::vector<int> CachedTriangles;
  engine::MeshRenderer* meshFilter = nullptr;

  // The new section's id, or -1 when nothing was recorded.
  int AddSkidMark(engine::Vec3 pos, engine::Vec3 normal, float intensity, int LastIndex, float width);

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kLateUpdate; }
};
