// RenderSettings: the scene-wide lighting of the render system — one sun
// (a direction and colour), the ambient light that fills the shadows, and
// distance fog that fades far things into the fog colour.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct RenderSettings {
  // The direction the sunlight travels (from the sun towards the ground).
  Vec3 sunDirection = Vec3{-0.4f, -1.0f, 0.55f}.Normalized();
  Color sunColor{1.0f, 0.96f, 0.88f, 1.0f};
  float sunIntensity = 1.0f;
  Color ambient{0.38f, 0.42f, 0.48f, 1.0f};
  bool fog = true;
  Color fogColor = Color::FromRgb(0xBFD8EE);
  float fogStart = 80.0f;   // metres from the camera: fog begins
  float fogEnd = 600.0f;    // fully fogged
  // Surfaces that take the fog are not drawn at all wholly beyond its end,
  // where they would be the fog colour: right when what is behind them (the
  // sky's horizon) is that colour too, and it saves a far city's triangles.
  bool cullBeyondFogEnd = false;
};

}  // namespace engine
