/*
 * Turns the camera's fields into view and projection matrices and uses them to map points between
 * the world and the viewport or screen. Enabling the camera joins it to the render list of
 * cameras; disabling takes it out.
 */
#include "engine/render/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderLists.h"

namespace engine {

Mat4 Camera::ViewMatrix() const { return Mat4::View(transform().Position(), transform().Rotation()); }

Mat4 Camera::ProjectionMatrix(float aspect) const {
  // Unusable planes are replaced, not passed on: a near plane of 0 becomes 0.01, and a far plane
  // not beyond near becomes near + 1, so the depth range is not empty.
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

Vec3 Camera::WorldToScreenPoint(const Vec3& world, int width, int height) const {
  const float w = static_cast<float>(width > 0 ? width : 1), h = static_cast<float>(height > 0 ? height : 1);
  const Vec3 v = WorldToViewportPoint(world, w / h);
  return {v.x * w, v.y * h, v.z};
}

Vec3 Camera::ViewportPointToDirection(float x, float y, float aspect) const {
  const Mat4 inv = (ProjectionMatrix(aspect) * ViewMatrix()).Inverse();
  const Vec3 far = inv.MultiplyPoint({x * 2 - 1, y * 2 - 1, 1});
  return (far - transform().Position()).Normalized();
}

void Camera::OnEnable() { JoinRenderList(*this, listed_, &RenderLists::cameras); }

void Camera::OnDisable() { listed_.Leave(); }

}  // namespace engine
