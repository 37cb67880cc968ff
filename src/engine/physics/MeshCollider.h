// MeshCollider: static triangle geometry (roads, buildings, terrain). It is
// meant for objects without a rigid body; one placed under a body is left
// out of the body (with one logged line) and stays static.
// Vertices are in the object's local space; indices come three per triangle,
// in the same unsigned form a drawn mesh keeps them, so a collider can share
// a mesh's triangles instead of holding a copy of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
 public:
  MeshCollider() = default;
  MeshCollider(std::vector<Vec3> vertices, const std::vector<int>& indices) { Assign(std::move(vertices), indices); }
  // Shares the triangles with other colliders (copies of one piece of a city
  // at several places hold them once, and so does the physics world).
  MeshCollider(std::shared_ptr<const std::vector<Vec3>> vertices, std::shared_ptr<const std::vector<uint32_t>> indices)
      : vertices_(vertices ? std::move(vertices) : std::make_shared<const std::vector<Vec3>>()),
        indices_(indices ? std::move(indices) : std::make_shared<const std::vector<uint32_t>>()) {}
  // Bad indices (out of range or negative, a count not divisible by 3) drop
  // the bad triangles with one logged line.
  void SetMesh(std::vector<Vec3> vertices, const std::vector<int>& indices);
  const std::vector<Vec3>& Vertices() const { return *vertices_; }
  const std::vector<uint32_t>& Indices() const { return *indices_; }
  ColliderShape Shape() const override;

 private:
  void Assign(std::vector<Vec3> vertices, const std::vector<int>& indices);

  std::shared_ptr<const std::vector<Vec3>> vertices_ = std::make_shared<const std::vector<Vec3>>();
  std::shared_ptr<const std::vector<uint32_t>> indices_ = std::make_shared<const std::vector<uint32_t>>();
};

}  // namespace engine
