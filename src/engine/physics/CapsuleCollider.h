// CapsuleCollider: a capsule along one local axis (0 = X, 1 = Y, 2 = Z);
// Height() is the full length including both caps.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height, int axis = 1) : radius_(radius), height_(height), axis_(axis) {}
  float Radius() const { return radius_; }
  float Height() const { return height_; }
  int Axis() const { return axis_; }
  void SetRadius(float radius);
  void SetHeight(float height);
  void SetAxis(int axis);
  ColliderShape Shape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int axis_ = 1;
};

}  // namespace engine
