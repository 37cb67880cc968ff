#include "content/models/PoliceBikeModels.h"

#include <cmath>

#include "content/models/ModelKit.h"
#include "engine/render/MeshBuilder.h"
#include "world/GameLayers.h"

namespace content {

using engine::Color;
using engine::MeshBuilder;
using engine::Vec3;

namespace {

struct Shape {
  const char* name;
  float wheelRadius, tyreWidth, wheelbase, seatHeight, barHeight, rake;
  Color body, accent;
  bool fairing, screen, panniers, topBox, highFender, lowSlung;
  enum Mount { RearBar, Mirrors, Pole, FrontFairing } mount;
};

Shape ShapeOf(PoliceBikeModels::Style style) {
  using S = PoliceBikeModels::Style;
  const Color white = Color::FromRgb(0xf2f2f0), navy = Color::FromRgb(0x1d2f6b), yellow = Color::FromRgb(0xf2d01e);
  switch (style) {
    case S::Interceptor:
      return {"Interceptor", 0.31f, 0.19f, 1.42f, 0.84f, 0.88f, 24, Color::FromRgb(0x1b1f2a), Color::FromRgb(0x2f6bff),
              true, true, false, false, false, false, Shape::FrontFairing};
    case S::Scrambler:
      return {"Scrambler", 0.36f, 0.13f, 1.45f, 0.93f, 1.12f, 27, Color::FromRgb(0xf0f0f0), Color::FromRgb(0x1f4fd8),
              false, false, false, false, true, false, Shape::Pole};
    case S::Cruiser:
      return {"Cruiser", 0.33f, 0.17f, 1.70f, 0.68f, 1.05f, 32, Color::FromRgb(0x101010), Color::FromRgb(0xc9c9c9),
              false, true, true, false, false, true, Shape::Mirrors};
    case S::Scooter:
      return {"Scooter", 0.22f, 0.12f, 1.30f, 0.78f, 1.02f, 26, white, yellow, true, true, false, true, false, false,
              Shape::RearBar};
    case S::Adventure:
      return {"Adventure", 0.37f, 0.15f, 1.55f, 0.92f, 1.18f, 27, Color::FromRgb(0x3a3f45), yellow, true, true, true,
              true, true, false, Shape::RearBar};
    case S::Patrol:
    default:
      return {"Patrol", 0.33f, 0.17f, 1.52f, 0.82f, 1.08f, 27, white, navy, true, true, true, false, false, false,
              Shape::RearBar};
  }
}

}  // namespace

std::string PoliceBikeModels::StyleName(Style style) { return ShapeOf(style).name; }

engine::Template PoliceBikeModels::TemplateFor(Style style) {
  return [style](engine::World& world) { return Build(world, style); };
}

namespace {
engine::GameObject* BuildShape(engine::World& world, PoliceBikeModels::Style style, const Shape& s, bool police,
                               const std::string& name, int layer);
}

engine::GameObject* PoliceBikeModels::Build(engine::World& world, Style style) {
  const Shape s = ShapeOf(style);
  return BuildShape(world, style, s, true, std::string("PoliceBike ") + s.name, world::GameLayers::kBike);
}

engine::GameObject* PoliceBikeModels::BuildSuspectBike(engine::World& world) {
  Shape s = ShapeOf(Style::Interceptor);
  s.name = "Suspect";
  s.body = Color::FromRgb(0x0f0f10);
  s.accent = Color::FromRgb(0x39d353);
  s.screen = true;
  return BuildShape(world, Style::Interceptor, s, false, "SuspectBike", world::GameLayers::kDynamicAI);
}

namespace {
engine::GameObject* BuildShape(engine::World& world, PoliceBikeModels::Style style, const Shape& s, bool police,
                               const std::string& name, int layer) {
  using Style = PoliceBikeModels::Style;
  engine::GameObject* root = world.CreateObject(name);
  root->SetLayer(layer);
  const auto body = ModelKit::Paint(s.body), accent = ModelKit::Paint(s.accent);
  const auto dark = ModelKit::Paint(Color::FromRgb(0x26272b)), chrome = ModelKit::Paint(Color::FromRgb(0xb8bcc2));
  const float r = s.wheelRadius, half = s.wheelbase * 0.5f;
  const Vec3 front{0, r, half}, rear{0, r, -half};

  ModelKit::Wheel(*root, "WheelFront", front, r, s.tyreWidth, s.lowSlung ? Color::FromRgb(0xc0c0c0) : Color::FromRgb(0x3a3a3a));
  ModelKit::Wheel(*root, "WheelRear", rear, r, s.tyreWidth * (s.lowSlung ? 1.3f : 1.1f), Color::FromRgb(0x3a3a3a));

  // Frame and engine between the wheels.
  const float frameY = s.lowSlung ? r + 0.05f : r + 0.15f;
  ModelKit::Part(*root, "Frame", MeshBuilder::Box({0.12f, 0.1f, s.wheelbase * 0.8f}), dark, {0, frameY + 0.12f, -0.05f}, {-6, 0, 0});
  if (style != Style::Scooter)
    ModelKit::Part(*root, "Engine", MeshBuilder::Box({0.34f, 0.32f, 0.45f}), chrome, {0, frameY, 0.05f});
  else
    ModelKit::Part(*root, "Floorboard", MeshBuilder::Box({0.36f, 0.08f, 0.6f}), body, {0, r * 0.9f, 0.05f});

  // Tank (or the scooter's leg shield) and seat.
  const float seatY = s.seatHeight;
  if (style == Style::Scooter) {
    ModelKit::Part(*root, "LegShield", MeshBuilder::Box({0.42f, 0.55f, 0.12f}), body, {0, r + 0.45f, half - 0.32f}, {-15, 0, 0});
    ModelKit::Part(*root, "Body", MeshBuilder::Capsule(0.22f, 0.9f, 12), body, {0, seatY - 0.2f, -half * 0.55f}, {90, 0, 0});
  } else {
    ModelKit::Part(*root, "Tank", MeshBuilder::Capsule(0.17f, 0.6f, 12), body, {0, seatY + 0.02f, 0.22f}, {80, 0, 0});
    ModelKit::Part(*root, "TankStripe", MeshBuilder::Box({0.05f, 0.05f, 0.5f}), accent, {0, seatY + 0.19f, 0.22f}, {-10, 0, 0});
  }
  ModelKit::Part(*root, "Seat", MeshBuilder::Box({0.28f, 0.09f, s.lowSlung ? 0.5f : 0.62f}), ModelKit::Paint(Color::FromRgb(0x141414)),
                 {0, seatY, -0.2f});
  ModelKit::Marker(*root, "RiderSeat", {0, seatY + 0.05f, -0.22f});
  ModelKit::Part(*root, "Tail", MeshBuilder::Box({0.22f, 0.14f, 0.45f}), body, {0, seatY + 0.02f, -half + 0.15f}, {8, 0, 0});
  ModelKit::Lamp(*root, "TailLight", Color::FromRgb(0xff1a10), {0, seatY + 0.05f, -half - 0.1f}, 0.04f, true);

  // Fork, handlebar and headlight, leaning back by the rake.
  const float rake = s.rake;
  const float forkLength = (s.barHeight - r) / std::cos(rake * engine::kDeg2Rad);
  const Vec3 forkTop = front + Vec3(0, s.barHeight - r, -std::tan(rake * engine::kDeg2Rad) * (s.barHeight - r));
  for (float x : {-0.1f, 0.1f})
    ModelKit::Part(*root, "Fork", MeshBuilder::Cylinder(0.025f, forkLength, 8), chrome, (front + forkTop) * 0.5f + Vec3(x, 0, 0),
                   {-rake, 0, 0});
  const float bar = s.lowSlung ? 0.82f : 0.7f;
  ModelKit::Part(*root, "Handlebar", MeshBuilder::Cylinder(0.018f, bar, 8), dark, forkTop + Vec3(0, 0.05f, 0), {0, 0, 90});
  ModelKit::Marker(*root, "HandleLeft", forkTop + Vec3(-bar * 0.45f, 0.05f, 0));
  ModelKit::Marker(*root, "HandleRight", forkTop + Vec3(bar * 0.45f, 0.05f, 0));
  ModelKit::Marker(*root, "FootLeft", {-0.2f, r * 0.9f + 0.05f, -0.05f});
  ModelKit::Marker(*root, "FootRight", {0.2f, r * 0.9f + 0.05f, -0.05f});
  ModelKit::Lamp(*root, "Headlight", Color::FromRgb(0xfff6d8), forkTop + Vec3(0, -0.18f, 0.12f), 0.08f, true);

  // Mudguards.
  const float guardLift = s.highFender ? 0.28f : 0.06f;
  ModelKit::Part(*root, "FrontFender", MeshBuilder::Box({s.tyreWidth + 0.04f, 0.03f, 0.5f}), s.highFender ? accent : body,
                 front + Vec3(0, r + guardLift, 0.02f), {-8, 0, 0});
  ModelKit::Part(*root, "RearFender", MeshBuilder::Box({s.tyreWidth + 0.06f, 0.03f, 0.5f}), body, rear + Vec3(0, r + 0.08f, -0.05f),
                 {12, 0, 0});

  // Exhaust along the right side.
  ModelKit::Part(*root, "Exhaust", MeshBuilder::Cylinder(0.05f, 0.8f, 10), chrome,
                 {0.2f, s.lowSlung ? r * 0.7f : r + 0.05f, -0.35f}, {95, 0, 0});

  if (s.fairing) {
    ModelKit::Part(*root, "Fairing", MeshBuilder::Cone(0.3f, 0.18f, 0.45f, 10), body, forkTop + Vec3(0, -0.15f, 0.1f), {70, 0, 0});
    ModelKit::Part(*root, "FairingStripe", MeshBuilder::Box({0.5f, 0.06f, 0.2f}), accent, forkTop + Vec3(0, -0.28f, 0.02f));
  }
  if (s.screen)
    ModelKit::Part(*root, "Windscreen", MeshBuilder::Box({0.42f, 0.4f, 0.02f}), ModelKit::Glass(Color(0.75f, 0.85f, 0.95f, 0.35f)),
                   forkTop + Vec3(0, 0.22f, 0.08f), {-25, 0, 0});
  if (!police) {
    ModelKit::Part(*root, "Number", MeshBuilder::Box({0.2f, 0.12f, 0.01f}), ModelKit::Paint(Color::FromRgb(0xf2f2e0)),
                   {0, seatY - 0.1f, -half - 0.12f});
    return root;
  }
  // Police fittings by style.
  if (s.panniers)
    for (float x : {-0.3f, 0.3f}) {
      ModelKit::Part(*root, "Pannier", MeshBuilder::Box({0.2f, 0.36f, 0.5f}), body, {x, r + 0.25f, -half + 0.3f});
      ModelKit::Part(*root, "PannierStripe", MeshBuilder::Box({0.21f, 0.08f, 0.5f}), accent, {x, r + 0.3f, -half + 0.3f});
    }
  if (s.topBox) ModelKit::Part(*root, "TopBox", MeshBuilder::Box({0.38f, 0.3f, 0.34f}), body, {0, seatY + 0.22f, -half + 0.1f});

  // Siren lamps: red on the left, blue on the right.
  Vec3 red, blue;
  switch (s.mount) {
    case Shape::RearBar: {
      const float y = s.topBox ? seatY + 0.44f : seatY + 0.3f;
      ModelKit::Part(*root, "LightBar", MeshBuilder::Box({0.5f, 0.05f, 0.06f}), dark, {0, y - 0.05f, -half + 0.1f});
      red = {-0.2f, y, -half + 0.1f};
      blue = {0.2f, y, -half + 0.1f};
      break;
    }
    case Shape::Pole: {
      ModelKit::Part(*root, "LightPole", MeshBuilder::Cylinder(0.015f, 0.6f, 6), dark, {0, seatY + 0.3f, -half + 0.05f});
      red = {-0.06f, seatY + 0.62f, -half + 0.05f};
      blue = {0.06f, seatY + 0.62f, -half + 0.05f};
      break;
    }
    case Shape::Mirrors:
      for (float x : {-1.0f, 1.0f})
        ModelKit::Part(*root, "MirrorStem", MeshBuilder::Cylinder(0.012f, 0.25f, 6), chrome, forkTop + Vec3(x * bar * 0.4f, 0.17f, 0));
      red = forkTop + Vec3(-bar * 0.4f, 0.3f, 0);
      blue = forkTop + Vec3(bar * 0.4f, 0.3f, 0);
      break;
    case Shape::FrontFairing:
      red = forkTop + Vec3(-0.14f, -0.12f, 0.2f);
      blue = forkTop + Vec3(0.14f, -0.12f, 0.2f);
      break;
  }
  ModelKit::Part(*root, "SirenMount", MeshBuilder::Box({std::fabs(blue.x - red.x) + 0.1f, 0.03f, 0.08f}), dark,
                 (red + blue) * 0.5f + Vec3(0, -0.05f, 0));
  ModelKit::Lamp(*root, "SirenRed", Color::FromRgb(0xff1818), red, 0.045f, false);
  ModelKit::Lamp(*root, "SirenBlue", Color::FromRgb(0x1f5bff), blue, 0.045f, false);
  return root;
}
}  // namespace

}  // namespace content
