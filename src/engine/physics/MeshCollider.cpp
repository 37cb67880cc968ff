#include "engine/physics/MeshCollider.h"

namespace engine {

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  vertices_ = std::make_shared<const std::vector<Vec3>>(std::move(vertices));
  indices_ = std::make_shared<const std::vector<int>>(std::move(indices));
  ShapeChanged();
}

ColliderShape MeshCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Mesh;
  s.vertices = vertices_.get();
  s.indices = indices_.get();
  s.sharedVertices = vertices_;
  s.sharedIndices = indices_;
  return s;
}

}  // namespace engine
