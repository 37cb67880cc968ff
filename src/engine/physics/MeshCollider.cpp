#include "engine/physics/MeshCollider.h"

namespace engine {

void MeshCollider::Assign(std::vector<Vec3> vertices, const std::vector<int>& indices) {
  vertices_ = std::make_shared<const std::vector<Vec3>>(std::move(vertices));
  // A negative index turns into one past any vertex: the shape's build drops
  // its triangle as out of range.
  std::vector<uint32_t> unsignedIndices(indices.size());
  for (size_t i = 0; i < indices.size(); ++i)
    unsignedIndices[i] = indices[i] < 0 ? UINT32_MAX : static_cast<uint32_t>(indices[i]);
  indices_ = std::make_shared<const std::vector<uint32_t>>(std::move(unsignedIndices));
}

void MeshCollider::SetMesh(std::vector<Vec3> vertices, const std::vector<int>& indices) {
  Assign(std::move(vertices), indices);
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
