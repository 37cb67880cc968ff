/*
 * Builds motorbikes from a small table of proportions, first as a plain model and then, on
 * request, as a ridable rig. ShapeOf gives the numbers of a style and BuildShape turns them into
 * parts that are direct children of the root. BuildRig takes that flat model, adds pivots for
 * body, steering and axles, and sorts the parts under them by name. It then adds physics, camera
 * mounts, sounds, particles and siren lights and hands the references to the bike's components.
 * Part names therefore tie the two halves together, and a renamed part can end up under the wrong
 * pivot.
 */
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

// Filled by position in ShapeOf, so fields must keep this order; swapping two floats would still
// compile. Heights are measured from the ground and the rake is in degrees from upright.
struct Shape {
  const char* name;
  float wheelRadius, tyreWidth, wheelbase, seatHeight, barHeight, rake;
  Color body, accent;
  bool fairing, screen, panniers, topBox, highFender, lowSlung;
  // Where the siren lamps sit. BuildRig also reads it to decide whether they turn with the
  // handlebar.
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
    // A value outside the list also lands here, so the function returns a complete shape for
    // whatever number is cast to a style.
    case S::Patrol:
    default:
      return {"Patrol", 0.33f, 0.17f, 1.52f, 0.82f, 1.08f, 27, white, navy, true, true, true, false, false, false,
              Shape::RearBar};
  }
}

}  // namespace

std::string PoliceBikeModels::StyleName(Style style) { return ShapeOf(style).name; }

engine::Template PoliceBikeModels::TemplateFor(Style style) {
  // The style is captured by value, so the template can be kept and run long after this call.
  return [style](engine::World& world) { return Build(world, style); };
}

namespace {
// Declared ahead because the two public builders come before the body. The separate unnamed
// namespaces in this source are one and the same, so this matches the definition below.
engine::GameObject* BuildShape(engine::World& world, PoliceBikeModels::Style style, const Shape& s, bool police,
                               const std::string& name, int layer);
}

engine::GameObject* PoliceBikeModels::Build(engine::World& world, Style style) {
  const Shape s = ShapeOf(style);
  return BuildShape(world, style, s, true, std::string("PoliceBike ") + s.name, world::GameLayers::kBike);
}

engine::GameObject* PoliceBikeModels::BuildSuspectBike(engine::World& world) {
  // Works on a copy of the Interceptor's proportions, so the repaint doesn't touch the police
  // bike.
  Shape s = ShapeOf(Style::Interceptor);
  s.name = "Suspect";
  s.body = Color::FromRgb(0x0f0f10);
  s.accent = Color::FromRgb(0x39d353);
  s.screen = true;
  return BuildShape(world, Style::Interceptor, s, false, "SuspectBike", world::GameLayers::kDynamicAI);
}

namespace {
// Places the parts in the root's space: the origin is on the ground midway between the axles, +Z
// is forward and +X is right. The style is needed beside the shape because the scooter has
// different middle parts. With police false it stops before the luggage and siren fittings.
engine::GameObject* BuildShape(engine::World& world, PoliceBikeModels::Style style, const Shape& s, bool police,
                               const std::string& name, int layer) {
  using Style = PoliceBikeModels::Style;
  engine::GameObject* root = world.CreateObject(name);
  // Must come before the first part, because the kit copies the parent's layer as it creates a
  // child.
  root->SetLayer(layer);
  const auto body = ModelKit::Paint(s.body), accent = ModelKit::Paint(s.accent);
  const auto dark = ModelKit::Paint(Color::FromRgb(0x26272b)), chrome = ModelKit::Paint(Color::FromRgb(0xb8bcc2));
  const float r = s.wheelRadius, half = s.wheelbase * 0.5f;
  // Axles sit one radius above the ground so the tyres touch it. For the Patrol, with radius 0.33
  // and wheelbase 1.52, they are at z = 0.76 and -0.76.
  const Vec3 front{0, r, half}, rear{0, r, -half};

  ModelKit::Wheel(*root, "WheelFront", front, r, s.tyreWidth, s.lowSlung ? Color::FromRgb(0xc0c0c0) : Color::FromRgb(0x3a3a3a));
  // The rear tyre is wider than the front: 0.17 becomes 0.221 on the Cruiser and 0.187 on the
  // Patrol.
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
  // An empty point, slightly above the seat's centre, that marks where the rider sits.
  ModelKit::Marker(*root, "RiderSeat", {0, seatY + 0.05f, -0.22f});
  ModelKit::Part(*root, "Tail", MeshBuilder::Box({0.22f, 0.14f, 0.45f}), body, {0, seatY + 0.02f, -half + 0.15f}, {8, 0, 0});
  ModelKit::Lamp(*root, "TailLight", Color::FromRgb(0xff1a10), {0, seatY + 0.05f, -half - 0.1f}, 0.04f, true);

  // Fork, handlebar and headlight, leaning back by the rake.
  const float rake = s.rake;
  // The fork is the slanted side of a triangle whose upright side runs from the axle to the bar.
  // For the Patrol that is 0.75 high at 27 degrees, so the fork is 0.75 / cos 27 = 0.84 long.
  const float forkLength = (s.barHeight - r) / std::cos(rake * engine::kDeg2Rad);
  // The top lies behind the axle by tan(rake) times the rise: 0.38 for the Patrol, which puts it
  // at z = 0.38. BuildRig repeats this formula for the steering pivot, so the two must change
  // together.
  const Vec3 forkTop = front + Vec3(0, s.barHeight - r, -std::tan(rake * engine::kDeg2Rad) * (s.barHeight - r));
  // Each leg is a centred cylinder, so it is placed halfway between axle and top and tilted back
  // by the rake to meet both.
  for (float x : {-0.1f, 0.1f})
    ModelKit::Part(*root, "Fork", MeshBuilder::Cylinder(0.025f, forkLength, 8), chrome, (front + forkTop) * 0.5f + Vec3(x, 0, 0),
                   {-rake, 0, 0});
  const float bar = s.lowSlung ? 0.82f : 0.7f;
  ModelKit::Part(*root, "Handlebar", MeshBuilder::Cylinder(0.018f, bar, 8), dark, forkTop + Vec3(0, 0.05f, 0), {0, 0, 90});
  // Grips sit at 45 percent of the bar's width from the middle, just inside its ends: 0.315 of
  // 0.35 on a bar of 0.7.
  ModelKit::Marker(*root, "HandleLeft", forkTop + Vec3(-bar * 0.45f, 0.05f, 0));
  ModelKit::Marker(*root, "HandleRight", forkTop + Vec3(bar * 0.45f, 0.05f, 0));
  ModelKit::Marker(*root, "FootLeft", {-0.2f, r * 0.9f + 0.05f, -0.05f});
  ModelKit::Marker(*root, "FootRight", {0.2f, r * 0.9f + 0.05f, -0.05f});
  ModelKit::Lamp(*root, "Headlight", Color::FromRgb(0xfff6d8), forkTop + Vec3(0, -0.18f, 0.12f), 0.08f, true);

  // Mudguards.
  const float guardLift = s.highFender ? 0.28f : 0.06f;
  // The fender must clear the top of the tyre, one radius above the axle. The Scrambler's higher
  // lift puts it at 0.36 + 0.36 + 0.28 = 1.0, the Patrol's at 0.72.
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
  // A civilian bike gets its number plate and leaves here, so it has no siren lamps even though
  // its shape still names a mount.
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
  // Each case must set both lamp positions, as the mounting plate and the lamps below are placed
  // from them.
  switch (s.mount) {
    case Shape::RearBar: {
      // With a top box the bar has to go over it: the box is centred 0.22 above the seat and is
      // 0.3 high, so its lid is at 0.37, and the bar is centred at 0.39.
      const float y = s.topBox ? seatY + 0.44f : seatY + 0.3f;
      ModelKit::Part(*root, "LightBar", MeshBuilder::Box({0.5f, 0.05f, 0.06f}), dark, {0, y - 0.05f, -half + 0.1f});
      red = {-0.2f, y, -half + 0.1f};
      blue = {0.2f, y, -half + 0.1f};
      break;
    }
    case Shape::Pole: {
      // The pole is 0.6 long and centred 0.3 above the seat, so it ends at 0.6 and the lamps sit
      // on its tip at 0.62.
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
  // The plate is as wide as the gap between the lamps plus 0.05 on both sides: 0.5 for the rear
  // bar, 0.22 for the pole. It lies 0.05 under them.
  ModelKit::Part(*root, "SirenMount", MeshBuilder::Box({std::fabs(blue.x - red.x) + 0.1f, 0.03f, 0.08f}), dark,
                 (red + blue) * 0.5f + Vec3(0, -0.05f, 0));
  // Both lamps start switched off. Their names are looked up again in BuildRig, which passes the
  // lights to the siren handler.
  ModelKit::Lamp(*root, "SirenRed", Color::FromRgb(0xff1818), red, 0.045f, false);
  ModelKit::Lamp(*root, "SirenBlue", Color::FromRgb(0x1f5bff), blue, 0.045f, false);
  return root;
}
}  // namespace

}  // namespace content

// ---------------------------------------------------------------------------
// The ridable rig

#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "vehicles/BikeControl.h"
#include "vehicles/SirenHandler.h"

namespace content {

// Reads the same table the model is built from, so the answer agrees with the built wheels.
float PoliceBikeModels::WheelRadius(Style style) { return ShapeOf(style).wheelRadius; }
float PoliceBikeModels::Wheelbase(Style style) { return ShapeOf(style).wheelbase; }

namespace {

// Searches depth first and returns the first match, or null if there is none. The starting
// transform itself isn't tested. The rig needs this because its parts no longer sit directly under
// the root once they are sorted under the pivots.
engine::Transform* FindDeep(engine::Transform& t, const std::string& name) {
  for (engine::Transform* c : t.Children()) {
    if (c->gameObject().Name() == name) return c;
    if (engine::Transform* found = FindDeep(*c, name)) return found;
  }
  return nullptr;
}

// Gives the sound its own child object, so it moves with the parent and several sources can be
// controlled apart. The object's name and the clip's name are separate arguments, as the sirens
// use different ones.
engine::AudioSource* Sound(engine::GameObject& parent, const char* name, const char* clip, bool loop, bool play,
                           float volume) {
  engine::GameObject* o = parent.world().CreateObject(name, &parent.transform());
  auto* s = o->AddComponent<engine::AudioSource>(SoundBank::Shared().Get(clip));
  s->SetLoop(loop);
  s->SetPlayOnAwake(play);
  s->SetVolume(volume);
  s->SetSpatialBlend(1.0f);
  s->SetMinDistance(4.0f);
  s->SetMaxDistance(200.0f);
  return s;
}

// Grey tyre smoke; the bike tints it per ground kind.
engine::GameObject* TyreSmoke(engine::World& world) {
  engine::GameObject* o = world.CreateObject("TyreSmoke");
  auto* p = o->AddComponent<engine::ParticleSystem>();
  // Nothing is emitted until the bike switches emission on for a skid or loose ground.
  p->emissionEnabled = false;
  p->emissionRate = 40;
  p->startLifetimeMin = 0.6f;
  p->startLifetimeMax = 1.2f;
  p->startSpeedMin = 0.3f;
  p->startSpeedMax = 1.0f;
  p->startSizeMin = 0.3f;
  p->startSizeMax = 0.5f;
  p->endSizeScale = 3.0f;
  p->coneAngle = 40;
  p->drag = 0.8f;
  // A slightly negative gravity makes the smoke drift upwards while it grows to three times its
  // starting size.
  p->gravityModifier = -0.02f;
  p->startColor = engine::Color(0.8f, 0.8f, 0.8f, 0.5f);
  return o;
}

// Creates a flame at a point in the parent's own space, so callers must convert from root space
// first.
engine::ParticleSystem* Flame(engine::GameObject& parent, const Vec3& at) {
  engine::GameObject* o = parent.world().CreateObject("BoostFlame", &parent.transform());
  o->transform().SetLocalPosition(at);
  o->transform().SetLocalRotation(engine::Quat::Euler(0, 180, 0));  // out of the back
  auto* p = o->AddComponent<engine::ParticleSystem>();
  // A rate of zero keeps the flame out until something raises it.
  p->emissionRate = 0;
  p->startLifetimeMin = 0.08f;
  p->startLifetimeMax = 0.16f;
  p->startSpeedMin = 4;
  p->startSpeedMax = 7;
  p->startSizeMin = 0.08f;
  p->startSizeMax = 0.14f;
  p->coneAngle = 8;
  p->simulationSpace = engine::ParticleSpace::Local;
  p->startColor = engine::Color(0.4f, 0.6f, 1.0f, 0.9f);
  p->endColor = engine::Color(1.0f, 0.5f, 0.2f, 0.0f);
  return p;
}

}  // namespace

// Returns pointers to objects that live in the world, so the rig is valid as long as its root
// exists. The order inside matters: model, pivots, sorting of parts, and then the components that
// need the sorted tree.
BikeRig PoliceBikeModels::BuildRig(engine::World& world, Style style) {
  const Shape s = ShapeOf(style);
  BikeRig rig;
  // The wheels' rays see neither the rider, the bikes nor the water.
  if (auto* physics = world.GetSystem<engine::PhysicsSystem>())
    for (int layer : {world::GameLayers::kPlayer, world::GameLayers::kBike, world::GameLayers::kWater})
      physics->IgnoreLayerCollision(world::GameLayers::kWheel, layer);
  world.Batch([&] {
    // At this point the parts are direct children of the root, which the sorting loop below relies
    // on.
    engine::GameObject* root = Build(world, style);
    rig.root = root;
    engine::Transform& rt = root->transform();
    const float r = s.wheelRadius, half = s.wheelbase * 0.5f;
    const float rake = s.rake;
    const Vec3 frontAxle{0, r, half};
    // The same point as in BuildShape. If the two formulas differed, the bars would swing about a
    // spot away from the fork's top.
    const Vec3 forkTop = frontAxle + Vec3(0, s.barHeight - r, -std::tan(rake * engine::kDeg2Rad) * (s.barHeight - r));

    // Pivots: the body about the back axle, the steering about the head stock.
    engine::GameObject* mainBody = world.CreateObject("MainBody", &rt);
    mainBody->SetLayer(root->Layer());
    // With the pivot on the rear axle, pitching the body up lifts the front while the back wheel
    // stays in place.
    mainBody->transform().SetLocalPosition({0, r, -half});
    engine::GameObject* steer = world.CreateObject("BikeSteer", &mainBody->transform());
    steer->SetLayer(root->Layer());
    steer->transform().SetPosition(rt.TransformPoint(forkTop));
    // Leaning the pivot back lays its own Y axis along the fork, so a turn about that axis steers
    // the wheel around the slanted fork.
    steer->transform().SetLocalRotation(engine::Quat::Euler(-rake, 0, 0));
    engine::GameObject* axleFront = world.CreateObject("AxleFront", &steer->transform());
    // Set in world space after the steering pivot is tilted, so the axle lands on the wheel's
    // centre whatever its parent's rotation.
    axleFront->transform().SetPosition(rt.TransformPoint(frontAxle));
    engine::GameObject* axleBack = world.CreateObject("AxleBack", &mainBody->transform());
    axleBack->transform().SetPosition(rt.TransformPoint({0, r, -half}));

    // A copy of the list is needed because the loop changes parents, which alters the root's
    // children. It is taken after MainBody was added, so the loop has to skip that one.
    const std::vector<engine::Transform*> parts = rt.Children();
    // Lamps on the mirrors or the front fairing turn with the bars; those on the rear bar or the
    // pole stay with the body.
    const bool lampsOnBars = s.mount == Shape::Mirrors || s.mount == Shape::FrontFairing;
    for (engine::Transform* part : parts) {
      const std::string& n = part->gameObject().Name();
      if (part == &mainBody->transform()) continue;
      // Parts were placed in the root's space, so they change parent with their world pose kept. A
      // name not listed here goes to the main body, so a new part that should steer must be added
      // to the list.
      if (n == "WheelFront")
        part->SetParent(&axleFront->transform(), true);
      else if (n == "WheelRear")
        part->SetParent(&axleBack->transform(), true);
      else if (n == "Fork" || n == "Handlebar" || n == "HandleLeft" || n == "HandleRight" || n == "Headlight" ||
               n == "FrontFender" || n == "Fairing" || n == "FairingStripe" || n == "Windscreen" ||
               n == "MirrorStem" || (lampsOnBars && (n == "SirenRed" || n == "SirenBlue" || n == "SirenMount")))
        part->SetParent(&steer->transform(), true);
      else
        part->SetParent(&mainBody->transform(), true);
    }

    // Body: tagged "Player"; its box clears the road even leaned far over.
    root->SetTag("Player");
    // For the Patrol the box is centred at 0.71 and is 0.5 high, so its underside is 0.46 above
    // the road.
    auto* box = root->AddComponent<engine::BoxCollider>(Vec3{0.4f, 0.5f, s.wheelbase + 0.2f});
    box->SetCenter({0, r + 0.38f, 0});
    box->SetFriction(0.3f);
    rig.body = root->AddComponent<engine::RigidBody>();
    rig.body->SetMass(260);
    rig.body->SetInterpolate(true);
    rig.body->SetAngularDrag(10);
    // Roll is frozen so physics can't tip the narrow body over on its side. The separate MainBody
    // pivot is given to the bike control below.
    rig.body->SetConstraints(engine::kFreezeRotationZ);
    engine::GameObject* crash = world.CreateObject("CrashTrigger", &rt);
    crash->SetLayer(root->Layer());
    // The trigger is larger than the solid box, by 0.15 at either side and 0.2 at front and back,
    // so it meets an obstacle before the box does.
    auto* trigger = crash->AddComponent<engine::BoxCollider>(Vec3{0.7f, 1.0f, s.wheelbase + 0.6f});
    trigger->SetCenter({0, 0.72f, 0});
    trigger->SetTrigger(true);

    // Camera mounts.
    auto mount = [&](const char* name, engine::Transform& parent, const Vec3& at) {
      engine::GameObject* m = world.CreateObject(name, &parent);
      // Level with the bike, whatever its pivot: the fork leans back by the
      // rake, and a view on the bars would look at the sky.
      m->transform().SetPositionAndRotation(rt.TransformPoint(at), rt.Rotation());
      return &m->transform();
    };
    // The parent decides what a view follows: this one is on the root and ignores lean and
    // steering, the next turns with the bars, and the rider's moves with the body.
    rig.camera3rdPerson = mount("CameraTarget", rt, {0, s.seatHeight + 0.4f, 0});
    rig.camera1stPersonBike = mount("CameraBike", steer->transform(), forkTop + Vec3(0, 0.25f, 0.05f));
    rig.camera1stPersonPlayer = mount("CameraRider", mainBody->transform(), {0, s.seatHeight + 0.85f, -0.1f});

    // Sounds: the engine loops run all the time (the bike fades them).
    engine::GameObject* sounds = world.CreateObject("Sounds", &rt);
    // The component is added before the sounds are made, because they are stored straight into its
    // BikeSounds.
    auto* bike = root->AddComponent<BikeControl>();
    BikeControl::BikeSound& b = bike->BikeSounds;
    // The two flags are loop and play on awake. The three engine loops start at once with volumes
    // 1.0, 0.5 and 0, while the nitro and siren loops wait to be started.
    b.IdleEngine = Sound(*sounds, "IdleEngine", "IdleEngine", true, true, 1.0f);
    b.LowEngine = Sound(*sounds, "LowEngine", "LowEngine", true, true, 0.5f);
    b.HighEngine = Sound(*sounds, "HighEngine", "HighEngine", true, true, 0.0f);
    b.LowCrash = Sound(*sounds, "LowCrash", "LowCrash", false, false, 1.0f);
    b.Nitro = Sound(*sounds, "Nitro", "Nitro", true, false, 0.0f);
    b.SwitchGear = Sound(*sounds, "SwitchGear", "SwitchGear", false, false, 0.8f);
    b.StingerSiren = Sound(*sounds, "StingerSiren", "Stinger", true, false, 0.9f);
    b.WailSiren = Sound(*sounds, "WailSiren", "Wail", true, false, 0.9f);
    b.YelpSiren = Sound(*sounds, "YelpSiren", "Yelp", true, false, 0.9f);

    // Particles: tyre smoke per wheel, boost flames at the exhaust.
    bike->BikeParticles.BrakeParticlePrefab = [](engine::World& w) { return TyreSmoke(w); };
    engine::Transform* exhaust = FindDeep(rt, "Exhaust");
    // The pipe is 0.8 long and centred on its object, so stepping back 0.45 puts the flame just
    // past its 0.4 half length. On the Patrol, z goes from -0.35 to -0.8.
    const Vec3 tail = exhaust ? rt.InverseTransformPoint(exhaust->Position()) + Vec3(0, 0, -0.45f)
                              : Vec3{0.2f, r, -half};
    // The point goes from root space to world and then into MainBody's space, since the flame is
    // placed locally and the body's origin is at the rear axle.
    bike->BikeParticles.ShiftParticle1 = Flame(*mainBody, mainBody->transform().InverseTransformPoint(rt.TransformPoint(tail)));
    // These two styles get a second flame mirrored to the left side by negating x; on the others
    // ShiftParticle2 isn't set here.
    if (style == Style::Interceptor || style == Style::Adventure)
      bike->BikeParticles.ShiftParticle2 =
          Flame(*mainBody, mainBody->transform().InverseTransformPoint(rt.TransformPoint(Vec3(-tail.x, tail.y, tail.z))));

    // Wheels, pivots and the ground kinds: streets smoke grey under a
    // skid; loose ground throws dust whenever the bike rides on it.
    BikeControl::ConnectWheel& cw = bike->BikeWheels.Wheels;
    // The wheels now sit under their axles, so this lookup must search the whole tree and come
    // after the sorting loop.
    cw.WheelFront = FindDeep(rt, "WheelFront");
    cw.WheelBack = FindDeep(rt, "WheelRear");
    cw.AxleFront = &axleFront->transform();
    cw.AxleBack = &axleBack->transform();
    bike->BikeWheels.Setting.Radius = r;
    bike->BikeSettings.MainBody = &mainBody->transform();
    bike->BikeSettings.BikeSteer = &steer->transform();
    BikeControl::HitGround street;
    street.Tag = world::kStreetTag;
    street.Grounded = false;
    street.BrakeSound = SoundBank::Shared().Get("TyreSqueal");
    street.GroundSound = SoundBank::Shared().Get("RoadRumble");
    // The smoke is drawn additively: dim colours read as haze, not glow.
    street.BrakeColor = engine::Color(0.45f, 0.45f, 0.45f, 0.4f);
    // Starts as a copy, so loose ground inherits both street sounds. A change made to street after
    // this line wouldn't reach it.
    BikeControl::HitGround dirt = street;
    dirt.Tag = "Untagged";
    dirt.Grounded = true;
    dirt.BrakeColor = engine::Color(0.22f, 0.17f, 0.1f, 0.3f);
    bike->BikeSettings.HitGroundData = {street, dirt};
    rig.control = bike;

    // Siren lamps, flashed by the siren handler (timings are per bike).
    rig.siren = root->AddComponent<SirenHandler>();
    // Red is added before blue, which fixes their order in SirenLights. A lamp that is missing or
    // has no light is skipped.
    for (const char* lamp : {"SirenRed", "SirenBlue"})
      if (engine::Transform* t = FindDeep(rt, lamp))
        if (auto* light = t->gameObject().GetComponent<engine::Light>()) rig.siren->SirenLights.push_back(light);
  });
  return rig;
}

}  // namespace content
