// Camera: a view of the world drawn by the render system — field of view,
// near and far clip planes, a culling mask by layer with optional per-layer
// far distances (small things vanish sooner), how the screen is cleared
// (a gradient sky, a solid colour, or nothing), and a depth that orders
// several cameras (lower draws first). A camera looks along its object's +Z.
#pragma once

#include <array>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Membership.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {

enum class CameraClear { Sky, SolidColor, DepthOnly, Nothing };

// A vertical gradient behind everything: zenith at the top, horizon at eye
// level, ground colour below it.
struct SkyGradient {
  Color zenith = Color::FromRgb(0x3A6FC4);
  Color horizon = Color::FromRgb(0xBFD8EE);
  Color ground = Color::FromRgb(0x6E7A80);
  // The colour seen along a direction whose height (y of the unit vector) is dirY.
  Color Sample(float dirY) const {
    if (dirY >= 0.0f) return Color::Lerp(horizon, zenith, std::pow(Clamp01(dirY), 0.6f));
    return Color::Lerp(horizon, ground, Clamp01(-dirY * 4.0f));
  }
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  LayerMask cullingMask = kAllLayers;
  // Per layer: draw things of that layer only up to this distance; 0 means
  // up to the far clip plane.
  std::array<float, Layers::kCount> layerCullDistances{};
  CameraClear clear = CameraClear::Sky;
  Color backgroundColor = Color::FromRgb(0x303440);
  SkyGradient sky;
  float depth = 0.0f;

  // Matrices for a viewport of this aspect (width / height).
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  // World point -> viewport (0..1, origin bottom-left) and distance along
  // the view (negative behind the camera).
  Vec3 WorldToViewportPoint(const Vec3& world, float aspect) const;
  // The same in pixels of a framebuffer of this size (origin bottom-left).
  Vec3 WorldToScreenPoint(const Vec3& world, int width, int height) const;
  // The world direction through a viewport point (0..1, origin bottom-left).
  Vec3 ViewportPointToDirection(float x, float y, float aspect) const;

  void OnEnable() override;
  void OnDisable() override;
  unsigned Phases() const override { return 0; }

 private:
  friend class RenderSystem;
  ListMembership<Camera> listed_;
};

}  // namespace engine
