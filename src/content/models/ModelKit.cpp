#include "content/models/ModelKit.h"

#include <map>
#include <memory>
#include <tuple>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace content {

namespace {
using Key = std::tuple<float, float, float, float, bool>;
std::map<Key, engine::MaterialPtr>& Cache() {
  static std::map<Key, engine::MaterialPtr> cache;
  return cache;
}
}  // namespace

engine::MaterialPtr ModelKit::Paint(const engine::Color& color) {
  auto& slot = Cache()[Key{color.r, color.g, color.b, color.a, false}];
  if (!slot) {
    slot = std::make_shared<engine::Material>();
    slot->name = "Paint";
    slot->baseColor = color;
  }
  return slot;
}

engine::MaterialPtr ModelKit::Glow(const engine::Color& color, float alpha) {
  auto& slot = Cache()[Key{color.r, color.g, color.b, alpha, true}];
  if (!slot) {
    slot = std::make_shared<engine::Material>();
    slot->name = "Glow";
    slot->baseColor = engine::Color(color.r, color.g, color.b, alpha);
    slot->emissive = color;
    slot->lit = false;
    slot->castsFog = false;
    if (alpha < 1.0f) {
      slot->blend = engine::BlendMode::Additive;
      slot->doubleSided = true;
    }
  }
  return slot;
}

engine::GameObject* ModelKit::Part(engine::GameObject& parent, const std::string& name, engine::Mesh mesh,
                                   engine::MaterialPtr material, const engine::Vec3& position,
                                   const engine::Vec3& euler) {
  engine::GameObject* part = parent.world().CreateObject(name, &parent.transform());
  part->transform().SetLocalPosition(position);
  part->transform().SetLocalEulerAngles(euler);
  part->SetLayer(parent.Layer());
  mesh.MarkChanged();
  part->AddComponent<engine::MeshRenderer>(std::make_shared<engine::Mesh>(std::move(mesh)), std::move(material));
  return part;
}

}  // namespace content
