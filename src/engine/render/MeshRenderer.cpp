#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

MeshRenderer::~MeshRenderer() {
  if (registeredIn_)
    RenderRegistry::Remove(RenderRegistry::For(*registeredIn_).renderers, this, registryIndex_, IndexOf);
}

Material& MeshRenderer::OwnMaterial() {
  if (!ownsMaterial_) {
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
    ownsMaterial_ = true;
  }
  return *material_;
}

Bounds MeshRenderer::WorldBounds() const {
  if (!mesh_) return {};
  return mesh_->bounds().Transformed(transform().LocalToWorldMatrix());
}

void MeshRenderer::SetVisibleFromRenderer(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  gameObject().ForEachEnabledComponent([visible](Component& c) {
    if (visible) c.OnBecameVisible();
    else c.OnBecameInvisible();
  });
}

void MeshRenderer::OnEnable() {
  registeredIn_ = &world();
  RenderRegistry::Add(RenderRegistry::For(*registeredIn_).renderers, this, registryIndex_);
}

void MeshRenderer::OnDisable() {
  if (registeredIn_)
    RenderRegistry::Remove(RenderRegistry::For(*registeredIn_).renderers, this, registryIndex_, IndexOf);
  registeredIn_ = nullptr;
  // Something switched off is seen by no camera any more.
  SetVisibleFromRenderer(false);
}

}  // namespace engine
