#include "content/models/TrafficCarModels.h"

#include "content/models/ModelKit.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshBuilder.h"
#include "world/GameLayers.h"

namespace content {

using engine::Color;
using engine::MeshBuilder;
using engine::Vec3;

namespace {

struct Body {
  const char* name;
  float length, width, bodyHeight, cabinHeight, cabinLength, cabinOffset, wheelRadius, wheelInset;
  bool boxy;  // the cabin runs the full length (van, bus)
};

Body BodyOf(TrafficCarModels::Kind kind) {
  using K = TrafficCarModels::Kind;
  switch (kind) {
    case K::Hatchback: return {"Hatchback", 3.9f, 1.75f, 0.75f, 0.62f, 2.1f, -0.35f, 0.31f, 0.6f, false};
    case K::Estate: return {"Estate", 4.7f, 1.82f, 0.78f, 0.62f, 2.9f, -0.45f, 0.33f, 0.75f, false};
    case K::Van: return {"Van", 5.0f, 1.95f, 1.0f, 1.05f, 3.9f, -0.4f, 0.35f, 0.8f, true};
    case K::Taxi: return {"Taxi", 4.6f, 1.8f, 0.76f, 0.6f, 2.4f, -0.2f, 0.33f, 0.78f, false};
    case K::Bus: return {"Bus", 11.0f, 2.5f, 1.35f, 1.45f, 10.6f, 0.0f, 0.5f, 2.0f, true};
    case K::Saloon:
    default: return {"Saloon", 4.6f, 1.8f, 0.76f, 0.6f, 2.4f, -0.2f, 0.33f, 0.78f, false};
  }
}

engine::GameObject* BuildBody(engine::World& world, const Body& b, const Color& paint, const std::string& name,
                              bool spoiler) {
  engine::GameObject* root = world.CreateObject(name);
  root->SetLayer(world::GameLayers::kAI);
  const auto body = ModelKit::Paint(paint);
  const auto glass = ModelKit::Paint(Color::FromRgb(0x22303c));
  const auto trim = ModelKit::Paint(Color::FromRgb(0x202124));
  const float floor = b.wheelRadius * 0.6f;
  const float bodyTop = floor + b.bodyHeight;
  ModelKit::Part(*root, "Body", MeshBuilder::Box({b.width, b.bodyHeight, b.length}), body, {0, floor + b.bodyHeight / 2, 0});
  // The cabin: a painted frame with dark glass set into it.
  const Vec3 cabin{0, bodyTop + b.cabinHeight / 2, b.cabinOffset};
  ModelKit::Part(*root, "Cabin", MeshBuilder::Box({b.width * 0.92f, b.cabinHeight, b.cabinLength}), body, cabin);
  ModelKit::Part(*root, "Windows", MeshBuilder::Box({b.width * 0.94f, b.cabinHeight * 0.62f, b.cabinLength * 0.96f}), glass,
                 cabin + Vec3(0, b.cabinHeight * 0.06f, 0));
  if (!b.boxy)
    ModelKit::Part(*root, "Windscreen", MeshBuilder::Box({b.width * 0.86f, b.cabinHeight * 0.8f, 0.05f}), glass,
                   {0, bodyTop + b.cabinHeight * 0.45f, b.cabinOffset + b.cabinLength / 2 + 0.02f});
  for (float z : {b.length / 2, -b.length / 2})
    ModelKit::Part(*root, "Bumper", MeshBuilder::Box({b.width + 0.04f, 0.18f, 0.12f}), trim, {0, floor + 0.12f, z});
  const float wx = b.width / 2 - 0.12f, wz = b.length / 2 - b.wheelInset;
  const Color rim = Color::FromRgb(0xb0b3b8);
  ModelKit::Wheel(*root, "WheelFL", {-wx, b.wheelRadius, wz}, b.wheelRadius, 0.22f, rim);
  ModelKit::Wheel(*root, "WheelFR", {wx, b.wheelRadius, wz}, b.wheelRadius, 0.22f, rim);
  ModelKit::Wheel(*root, "WheelRL", {-wx, b.wheelRadius, -wz}, b.wheelRadius, 0.22f, rim);
  ModelKit::Wheel(*root, "WheelRR", {wx, b.wheelRadius, -wz}, b.wheelRadius, 0.22f, rim);
  // Lights: white at the front, red at the back, and amber hazard lenses at the corners.
  const float lightY = floor + b.bodyHeight * 0.7f, fz = b.length / 2 + 0.01f;
  for (float x : {-b.width * 0.36f, b.width * 0.36f}) {
    ModelKit::Part(*root, "Headlight", MeshBuilder::Box({0.32f, 0.12f, 0.04f}), ModelKit::Glow(Color::FromRgb(0xfff4d6)), {x, lightY, fz});
    ModelKit::Part(*root, "TailLight", MeshBuilder::Box({0.3f, 0.12f, 0.04f}), ModelKit::Glow(Color::FromRgb(0xc81010)), {x, lightY, -fz});
  }
  engine::GameObject* off = ModelKit::Marker(*root, "HazardLightsOff", {});
  engine::GameObject* on = ModelKit::Marker(*root, "HazardLightsOn", {});
  const float hx = b.width / 2 - 0.05f;
  for (const Vec3& p : {Vec3(-hx, lightY, fz), Vec3(hx, lightY, fz), Vec3(-hx, lightY, -fz), Vec3(hx, lightY, -fz)}) {
    ModelKit::Part(*off, "Hazard", MeshBuilder::Box({0.12f, 0.1f, 0.05f}), ModelKit::Paint(Color::FromRgb(0x8a5a10)), p);
    ModelKit::Lamp(*on, "Hazard", Color::FromRgb(0xffa010), p, 0.07f, true);
  }
  on->SetActive(false);
  ModelKit::Marker(*root, "Horn", {0, floor + 0.3f, b.length / 2 - 0.3f});
  // One box around body and cabin; a kinematic body, as traffic drives it along its lane.
  const float height = bodyTop + b.cabinHeight;
  auto* box = root->AddComponent<engine::BoxCollider>(engine::Vec3(b.width, height - floor * 0.5f, b.length));
  box->SetCenter({0, (height + floor * 0.5f) / 2, 0});
  auto* rigidbody = root->AddComponent<engine::RigidBody>();
  rigidbody->SetMass(b.length > 8.0f ? 9000.0f : 1300.0f);
  rigidbody->SetKinematic(true);
  rigidbody->SetUseGravity(false);
  if (spoiler) {
    ModelKit::Part(*root, "Spoiler", MeshBuilder::Box({b.width * 0.9f, 0.05f, 0.3f}), trim, {0, bodyTop + 0.25f, -b.length / 2 + 0.2f});
    for (float x : {-0.6f, 0.6f})
      ModelKit::Part(*root, "SpoilerStand", MeshBuilder::Box({0.05f, 0.25f, 0.1f}), trim, {x, bodyTop + 0.12f, -b.length / 2 + 0.2f});
    for (float x : {-0.25f, 0.25f})
      ModelKit::Part(*root, "Stripe", MeshBuilder::Box({0.18f, 0.01f, b.length * 0.98f}), ModelKit::Paint(Color::FromRgb(0xf0f0f0)),
                     {x, bodyTop + 0.005f, 0});
  }
  return root;
}

}  // namespace

std::string TrafficCarModels::KindName(Kind kind) { return BodyOf(kind).name; }

engine::GameObject* TrafficCarModels::Build(engine::World& world, Kind kind, const Color& paint) {
  const Body b = BodyOf(kind);
  const Color colour = kind == Kind::Taxi ? Color::FromRgb(0xf5c518) : paint;
  engine::GameObject* car = BuildBody(world, b, colour, std::string("Car ") + b.name, false);
  if (kind == Kind::Taxi) {
    const float top = b.wheelRadius * 0.6f + b.bodyHeight + b.cabinHeight;
    ModelKit::Part(*car, "TaxiSign", MeshBuilder::Box({0.6f, 0.18f, 0.25f}), ModelKit::Glow(Color::FromRgb(0xfff2a0)), {0, top + 0.09f, b.cabinOffset});
    ModelKit::Part(*car, "Chequers", MeshBuilder::Box({b.width + 0.01f, 0.1f, 1.6f}), ModelKit::Paint(Color::FromRgb(0x111111)),
                   {0, b.wheelRadius * 0.6f + b.bodyHeight * 0.55f, 0});
  }
  if (kind == Kind::Bus) {
    // A livery band and a destination board.
    ModelKit::Part(*car, "Band", MeshBuilder::Box({b.width + 0.02f, 0.25f, b.length * 0.99f}), ModelKit::Paint(Color::FromRgb(0xf4f4f4)),
                   {0, b.wheelRadius * 0.6f + b.bodyHeight - 0.2f, 0});
    ModelKit::Part(*car, "Destination", MeshBuilder::Box({1.6f, 0.25f, 0.05f}), ModelKit::Glow(Color::FromRgb(0xffa020)),
                   {0, b.wheelRadius * 0.6f + b.bodyHeight + b.cabinHeight - 0.2f, b.length / 2 + 0.02f});
  }
  return car;
}

engine::Template TrafficCarModels::TemplateFor(Kind kind, int variant) {
  static const uint32_t palette[] = {0xb8202a, 0x1f4e9c, 0xdedede, 0x2b2b2b, 0x3c7d3a, 0x8a8f96, 0x6b3b8a, 0xd87a1c};
  const Color paint = kind == Kind::Bus ? Color::FromRgb(variant % 2 ? 0xc0262d : 0x1d5f9e)
                                        : Color::FromRgb(palette[(variant * 5 + static_cast<int>(kind) * 2) % 8]);
  return [kind, paint](engine::World& world) { return Build(world, kind, paint); };
}

engine::GameObject* TrafficCarModels::BuildSuspectCar(engine::World& world) {
  const Body muscle{"Suspect", 4.8f, 1.95f, 0.62f, 0.5f, 2.0f, -0.45f, 0.36f, 0.8f, false};
  engine::GameObject* car = BuildBody(world, muscle, Color::FromRgb(0x6e0f16), "SuspectCar", true);
  car->SetLayerRecursively(world::GameLayers::kDynamicAI);
  return car;
}

}  // namespace content
