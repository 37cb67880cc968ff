// MeshCollider: static triangle geometry (roads, buildings, terrain). It is
// meant for objects without a rigid body; one placed under a body is left
// out of the body (with one logged line) and stays static.
// Vertices are in the object's local space; indices come three per triangle.
#pragma once

#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
 public:
  MeshCollider() = default;
  MeshCollider(std::vector<Vec3> vertices, std::vector<int> indices)
      : vertices_(std::move(vertices)), indices_(std::move(indices)) {}
  // Bad indices (out of range, a count not divisible by 3) drop the bad
  // triangles with one logged line.
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  const std::vector<Vec3>& Vertices() const { return vertices_; }
  const std::vector<int>& Indices() const { return indices_; }
  ColliderShape Shape() const override;

 private:
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
