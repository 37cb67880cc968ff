// MeshRenderer: draws a Mesh with a Material at its object's transform, when
// enabled and active. It tells the components of its object when it becomes
// visible to any camera and when it stops being visible (OnBecameVisible /
// OnBecameInvisible), which traffic uses to skip work for cars nobody sees.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(MeshPtr mesh, MaterialPtr material) : mesh_(std::move(mesh)), material_(std::move(material)) {}
  ~MeshRenderer() override;

  const MeshPtr& mesh() const { return mesh_; }
  void SetMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }
  // The material this renderer draws with (possibly shared with others).
  const MaterialPtr& sharedMaterial() const { return material_; }
  void SetSharedMaterial(MaterialPtr material) {
    material_ = std::move(material);
    ownsMaterial_ = false;
  }
  // This renderer's own material: copied from the shared one on first call,
  // so changes here touch no other renderer.
  Material& OwnMaterial();

  bool IsVisible() const { return visible_; }
  bool castShadows = true;
  // The mesh's bounds in world space at the object's current pose (invalid
  // without a mesh).
  Bounds WorldBounds() const;

  // Called by the renderer after each frame's culling.
  void SetVisibleFromRenderer(bool visible);

  void OnEnable() override;
  void OnDisable() override;
  unsigned Phases() const override { return 0; }

 private:
  MeshPtr mesh_;
  MaterialPtr material_;
  bool ownsMaterial_ = false;
  bool visible_ = false;
  World* registeredIn_ = nullptr;
  long registryIndex_ = -1;
  uint64_t visibleStamp_ = 0;  // the render frame it was last seen in
  friend class RenderSystem;
  friend class RenderRegistry;
  static long& IndexOf(MeshRenderer& r) { return r.registryIndex_; }
};

}  // namespace engine
