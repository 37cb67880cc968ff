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
  // A see-through material (screens, windows of light).
  static engine::MaterialPtr Glass(const engine::Color& color);
  // An empty child marking a point (IK targets, seats, mounts).
  static engine::GameObject* Marker(engine::GameObject& parent, const std::string& name,
                                    const engine::Vec3& position, const engine::Vec3& euler = engine::Vec3::Zero());
  // A lamp: a glowing lens and a point light, switched off unless `on`.
  static engine::GameObject* Lamp(engine::GameObject& parent, const std::string& name, const engine::Color& color,
                                  const engine::Vec3& position, float lensRadius, bool on);
  // A wheel rolling along +Z (axle along X): tyre, rim, hub and three spokes
  // (so its spin shows), as one object.
  static engine::GameObject* Wheel(engine::GameObject& parent, const std::string& name, const engine::Vec3& position,
                                   float radius, float width, const engine::Color& rim);
  // A child of `parent` drawing `mesh` with `material` at a local pose.
  static engine::GameObject* Part(engine::GameObject& parent, const std::string& name, engine::Mesh mesh,
                                  engine::MaterialPtr material, const engine::Vec3& position = engine::Vec3::Zero(),
                                  const engine::Vec3& euler = engine::Vec3::Zero());
};

}  // namespace content
