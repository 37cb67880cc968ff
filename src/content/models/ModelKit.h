// ModelKit: the small helpers every model template is built with — a part is
// a child object with a mesh renderer of one primitive in one colour, and
// materials are shared per colour so a city of props costs few materials.
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace content {

class ModelKit {
 public:
  // A lit, opaque material of this colour, shared by every caller asking for it.
  static engine::MaterialPtr Paint(const engine::Color& color);
  // An unlit glowing material (lights, beams); `alpha` < 1 blends additively.
  static engine::MaterialPtr Glow(const engine::Color& color, float alpha = 1.0f);
  // A child of `parent` drawing `mesh` with `material` at a local pose.
  static engine::GameObject* Part(engine::GameObject& parent, const std::string& name, engine::Mesh mesh,
                                  engine::MaterialPtr material, const engine::Vec3& position = engine::Vec3::Zero(),
                                  const engine::Vec3& euler = engine::Vec3::Zero());
};

}  // namespace content
