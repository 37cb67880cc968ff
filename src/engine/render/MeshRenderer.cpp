#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderLists.h"

namespace engine {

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

namespace {
void Tell(GameObject& object, bool visible) {
  object.ForEachEnabledComponent([visible](Component& c) {
    if (visible) c.OnBecameVisible();
    else c.OnBecameInvisible();
  });
}
}  // namespace

void MeshRenderer::SetVisibleFromRenderer(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  RenderLists* lists = RenderListsOf(world());
  if (visible) {
    if (!lists) return;
    // Up the tree, one object at a time: a callback may switch this renderer
    // off (which uncounts what was counted so far) or destroy it.
    const Ref<MeshRenderer> self(this);
    Transform* t = &transform();
    while (t && self && visible_) {
      GameObject& object = t->gameObject();
      const Ref<GameObject> ref(&object);
      RenderLists::Seen& seen = lists->seenBelow[&object];
      if (seen.object.Get() != &object) seen = {ref, 0};  // new, or left by an object now gone
      countedOn_.emplace_back(&object, ref);
      const bool first = seen.renderers++ == 0;
      if (first) Tell(object, true);
      if (!ref) break;
      t = object.transform().Parent();
    }
    return;
  }
  std::vector<std::pair<const GameObject*, Ref<GameObject>>> counted = std::move(countedOn_);
  countedOn_.clear();
  for (auto& [key, ref] : counted) {
    GameObject* object = ref.Get();
    if (!lists) {
      if (object && object == &gameObject()) Tell(*object, false);
      continue;
    }
    auto it = lists->seenBelow.find(key);
    if (it == lists->seenBelow.end()) continue;
    if (!object) {
      if (!it->second.object) lists->seenBelow.erase(it);
      continue;
    }
    if (it->second.object.Get() != object) continue;
    if (--it->second.renderers > 0) continue;
    lists->seenBelow.erase(it);
    Tell(*object, false);
  }
}

void MeshRenderer::OnEnable() { JoinRenderList(*this, listed_, &RenderLists::renderers); }

void MeshRenderer::OnDisable() {
  // Something switched off is seen by no camera any more.
  SetVisibleFromRenderer(false);
  listed_.Leave();
}

}  // namespace engine
