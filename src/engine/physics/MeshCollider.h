// MeshCollider: static triangle geometry (roads, buildings, terrain). It is
// meant for objects without a rigid body; one placed under a body is left
// out of the body (with one logged line) and stays static.
// Vertices are in the object's local space; indices come three per triangle.
#pragma once

#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
 public:
  MeshCollider() = default;
  MeshCollider(std::vector<Vec3> vertices, std::vector<int> indices)
      : vertices_(std::make_shared<const std::vector<Vec3>>(std::move(vertices))),
        indices_(std::make_shared<const std::vector<int>>(std::move(indices))) {}
  // Shares the triangles with other colliders (copies of one piece of a city
  // at several places hold them once, and so does the physics world).
  MeshCollider(std::shared_ptr<const std::vector<Vec3>> vertices, std::shared_ptr<const std::vector<int>> indices)
      : vertices_(vertices ? std::move(vertices) : std::make_shared<const std::vector<Vec3>>()),
        indices_(indices ? std::move(indices) : std::make_shared<const std::vector<int>>()) {}
  // Bad indices (out of range, a count not divisible by 3) drop the bad
  // triangles with one logged line.
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  const std::vector<Vec3>& Vertices() const { return *vertices_; }
  const std::vector<int>& Indices() const { return *indices_; }
  ColliderShape Shape() const override;

 private:
  std::shared_ptr<const std::vector<Vec3>> vertices_ = std::make_shared<const std::vector<Vec3>>();
  std::shared_ptr<const std::vector<int>> indices_ = std::make_shared<const std::vector<int>>();
};

}  // namespace engine
