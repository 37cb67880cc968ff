/*
 * Assembles models from primitive meshes and shared materials. Paint, Glow and Glass look in one
 * program-wide cache and create a material on the first request. Lamp and Wheel are composed from
 * Part, which creates the child object, poses it and attaches the renderer. Since materials are
 * shared, changing one that was returned here changes it on every object that uses it.
 */
#include "content/models/ModelKit.h"

#include <map>
#include <memory>
#include <tuple>

#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace content {

namespace {
using Key = std::tuple<float, float, float, float, bool>;
// The map holds a shared pointer to each material, so a material stays alive after the last model
// using it is gone. Colours are compared as exact floats, so a tiny difference makes a new entry.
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
  // The final true keeps a glow apart from a paint with the same four numbers. The alpha argument
  // takes the place of the colour's own alpha in the key and the base colour.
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

engine::MaterialPtr ModelKit::Glass(const engine::Color& color) {
  // Glass shares the false flag with Paint, so its alpha is shifted by 10 to keep the keys apart:
  // 0.35 is filed as 10.35, outside the usual 0 to 1 range.
  auto& slot = Cache()[Key{color.r, color.g, color.b, color.a + 10.0f, false}];
  if (!slot) {
    slot = std::make_shared<engine::Material>();
    slot->name = "Glass";
    slot->baseColor = color;
    slot->blend = engine::BlendMode::AlphaBlend;
  }
  return slot;
}

engine::GameObject* ModelKit::Marker(engine::GameObject& parent, const std::string& name, const engine::Vec3& position,
                                     const engine::Vec3& euler) {
  engine::GameObject* m = parent.world().CreateObject(name, &parent.transform());
  m->transform().SetLocalPosition(position);
  m->transform().SetLocalEulerAngles(euler);
  // The layer is read from the parent at this moment, so a root needs its layer set before
  // children are added.
  m->SetLayer(parent.Layer());
  return m;
}

engine::GameObject* ModelKit::Lamp(engine::GameObject& parent, const std::string& name, const engine::Color& color,
                                   const engine::Vec3& position, float lensRadius, bool on) {
  engine::GameObject* lamp =
      Part(parent, name, engine::MeshBuilder::Sphere(lensRadius, 10, 6), Glow(color), position);
  auto* light = lamp->AddComponent<engine::Light>();
  light->color = color;
  light->intensity = 1.5f;
  light->range = 3.0f;
  light->haloSize = lensRadius * 8.0f;
  // The light component exists even when off, so it can be found and switched later. The lens uses
  // an unlit glow material and looks the same either way.
  light->SetEnabled(on);
  return lamp;
}

engine::GameObject* ModelKit::Wheel(engine::GameObject& parent, const std::string& name, const engine::Vec3& position,
                                    float radius, float width, const engine::Color& rim) {
  engine::GameObject* wheel = Marker(parent, name, position);
  // The ring and tube radii add up to the wheel radius: for radius 0.33 and width 0.17, 0.245 +
  // 0.085 = 0.33, so the tyre just reaches the ground. The 90 degree turn about Z lays the axis
  // along X.
  Part(*wheel, "Tyre", engine::MeshBuilder::Torus(radius - width * 0.5f, width * 0.5f, 20, 8),
       Paint(engine::Color::FromRgb(0x1c1c1c)), {}, {0, 0, 90});
  Part(*wheel, "Rim", engine::MeshBuilder::Cylinder(radius - width * 0.9f, width * 0.7f, 14), Paint(rim), {}, {0, 0, 90});
  Part(*wheel, "Hub", engine::MeshBuilder::Cylinder(radius * 0.22f, width * 1.05f, 8),
       Paint(engine::Color::FromRgb(0x9a9a9a)), {}, {0, 0, 90});
  // Three bright spokes across the rim: without them a round wheel looks the
  // same at any spin, and a riding bike's wheels would seem to stand still.
  const auto spoke = engine::MeshBuilder::Box({width * 0.75f, 2.0f * (radius - width * 0.9f) * 0.96f, 0.03f});
  // The box spans nearly the full rim diameter, so turns of 0, 60 and 120 degrees show six arms.
  for (int k = 0; k < 3; ++k)
    Part(*wheel, "Spoke", spoke, Paint(engine::Color::FromRgb(0xb8b8b8)), {}, {60.0f * static_cast<float>(k), 0, 0});
  return wheel;
}

engine::GameObject* ModelKit::Part(engine::GameObject& parent, const std::string& name, engine::Mesh mesh,
                                   engine::MaterialPtr material, const engine::Vec3& position,
                                   const engine::Vec3& euler) {
  engine::GameObject* part = parent.world().CreateObject(name, &parent.transform());
  part->transform().SetLocalPosition(position);
  part->transform().SetLocalEulerAngles(euler);
  part->SetLayer(parent.Layer());
  // The mesh must be marked before the move below, since afterwards this local copy no longer
  // holds the geometry.
  mesh.MarkChanged();
  // Every copy of a model (three hundred traffic cars) draws the same part meshes.
  part->AddComponent<engine::MeshRenderer>(engine::ShareMesh(std::move(mesh)), std::move(material));
  return part;
}

}  // namespace content
