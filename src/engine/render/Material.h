// Material: how a surface is shaded — base colour, vertex colours, emissive
// glow, an optional texture, alpha blending. Renderers share materials by
// pointer; MeshRenderer::OwnMaterial() gives one renderer its own copy, so
// painting one car does not paint every car.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

using TextureId = uint32_t;  // 0 = none; made by the renderer

enum class BlendMode { Opaque, AlphaBlend, Additive };

struct Material {
  std::string name;
  Color baseColor = Color::White();
  bool useVertexColors = false;  // multiply by the mesh's colours
  Color emissive = Color::Black();  // added after lighting (lamps, halos, screens)
  TextureId texture = 0;
  BlendMode blend = BlendMode::Opaque;
  bool lit = true;          // false: base colour as is (sky, UI-like surfaces, beams)
  bool doubleSided = false;
  bool castsFog = true;     // false: ignores distance fog (sky, glows)
  // Drawn after every other opaque surface, only where they left the depth
  // clear (a sky dome round the camera): it would otherwise be shaded under
  // the whole city first.
  bool background = false;
  // Pulls the surface towards the camera in depth (in units of the depth
  // slope and resolution), so a decal lying on a road wins the depth test
  // without flicker. 0: none.
  float depthBias = 0.0f;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
