/*
 * Stores the capsule's dimensions, reports each change, and describes the shape from them on
 * request.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetAxis(int axis) {
  axis_ = axis < 0 || axis > 2 ? 1 : axis;
  ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.radius = radius_;
  // The two caps alone need 2 * radius: radius 0.5 with height 0.6 yields 1.0, while height_ keeps
  // 0.6.
  s.height = height_ < 2.0f * radius_ ? 2.0f * radius_ : height_;
  s.axis = axis_;
  return s;
}

}  // namespace engine
