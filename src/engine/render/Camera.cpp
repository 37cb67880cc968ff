#include "engine/render/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

Mat4 Camera::ViewMatrix() const { return Mat4::View(transform().Position(), transform().Rotation()); }

Mat4 Camera::ProjectionMatrix(float aspect) const {
  const float n = nearClipPlane > 0 ? nearClipPlane : 0.01f;
  const float f = farClipPlane > n ? farClipPlane : n + 1.0f;
  const float fov = Clamp(fieldOfView, 1.0f, 179.0f);
  return Mat4::Perspective(fov, aspect > 0 ? aspect : 1.0f, n, f);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world, float aspect) const {
  const Vec4 clip = ProjectionMatrix(aspect) * (ViewMatrix() * Vec4(world, 1.0f));
  const float w = clip.w != 0 ? clip.w : 1e-6f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, clip.w};
}

void Camera::OnEnable() {
  registeredIn_ = &world();
  RenderRegistry::Add(RenderRegistry::For(*registeredIn_).cameras, this, registryIndex_);
}

void Camera::OnDisable() {
  if (registeredIn_)
    RenderRegistry::Remove(RenderRegistry::For(*registeredIn_).cameras, this, registryIndex_, IndexOf);
  registeredIn_ = nullptr;
}

Camera::~Camera() { OnDisable(); }

}  // namespace engine
