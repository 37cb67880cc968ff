// BoxCollider: a box of the given full size, centred on Center().
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  BoxCollider() = default;
  explicit BoxCollider(const Vec3& size) : size_(size) {}
  const Vec3& Size() const { return size_; }
  void SetSize(const Vec3& size);
  ColliderShape Shape() const override;

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace engine
