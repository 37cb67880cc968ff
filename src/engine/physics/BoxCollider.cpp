/*
 * Keeps the full box size and hands the backend half of it: size 2 gives half-extent 1.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

void BoxCollider::SetSize(const Vec3& size) {
  size_ = size;
  ShapeChanged();
}

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.halfExtents = size_ * 0.5f;
  return s;
}

}  // namespace engine
