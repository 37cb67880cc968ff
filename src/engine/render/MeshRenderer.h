// MeshRenderer: draws a Mesh with a Material at its object's transform, when
// enabled and active.
//
// Visibility: a renderer is visible while at least one camera drew it in the
// last frame. Props and cars are built from child parts, so the callbacks
// are counted per object over the renderers on it and below it: a component
// hears OnBecameVisible when the first enabled renderer on its object or on
// any descendant becomes visible, and OnBecameInvisible when the last of them
// stops being visible (switched off, destroyed, culled). Each call comes once
// per change, however many parts turn up or vanish in the same frame;
// traffic uses them to skip work for cars nobody sees. A renderer counts on
// the ancestors it had when it became visible, until it stops being visible.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Membership.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(MeshPtr mesh, MaterialPtr material) : mesh_(std::move(mesh)), material_(std::move(material)) {}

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
  bool InRenderList() const { return listed_.joined(); }

  MeshPtr mesh_;
  MaterialPtr material_;
  bool ownsMaterial_ = false;
  bool visible_ = false;
  uint64_t visibleStamp_ = 0;  // the render frame it was last seen in
  // The objects (its own and its ancestors) it is counted on while visible.
  std::vector<std::pair<const GameObject*, Ref<GameObject>>> countedOn_;
  ListMembership<MeshRenderer> listed_;
  friend class RenderSystem;
};

}  // namespace engine
