/*
 * Assembles street cars from coloured primitives and hands them to the traffic manager as
 * templates. A row of measures (Body) drives the look: PartsOf turns it into boxes, MakeMeshes
 * merges them into a few meshes, MeshesFor caches those, and BuildBody hangs them on a root with
 * wheels, hazard lights, a collider and a kinematic body. Build then adds the horn and the traffic
 * components, while BuildDetailed and BuildSuspectCar stop short of them. Configure numbers the
 * templates by their place in TemplateKinds, and that number also picks the paint and is the id
 * LargeVehicleTemplateIds returns.
 */
#include "content/models/TrafficCarModels.h"

#include <map>
#include <memory>
#include <tuple>

#include "content/models/ModelKit.h"
#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "traffic/AICarHandler.h"
#include "traffic/TrafficLaneManager.h"
#include "traffic/VehicleRefData.h"
#include "world/GameLayers.h"

namespace content {

using engine::Color;
using engine::Mat4;
using engine::Mesh;
using engine::MeshBuilder;
using engine::Quat;
using engine::Vec3;

namespace {

// The measures the rest is worked out from. The name is also part of the mesh cache key, so two
// bodies with different measures need different names.
struct Body {
  const char* name;
  // BodyOf and BuildSuspectCar fill these by position, so their order matters. A negative
  // cabinOffset sets the cabin back towards the tail; wheelInset is the distance from the end of
  // the body to the axle.
  float length, width, bodyHeight, cabinHeight, cabinLength, cabinOffset, wheelRadius, wheelInset;
  // In the build this only leaves out the separate windscreen; the cabin's real length still comes
  // from cabinLength.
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
    // Saloon shares its row with any value outside the enum, so a caller always gets a usable
    // body.
    case K::Saloon:
    default: return {"Saloon", 4.6f, 1.8f, 0.76f, 0.6f, 2.4f, -0.2f, 0.33f, 0.78f, false};
  }
}

enum class Extra { None, Taxi, Bus, Spoiler };

// One primitive of a car's look, in its own colour; `glow` parts are lamps.
struct PartSpec {
  const char* name;
  Mesh mesh;  // vertex-coloured in its colour
  Color colour;
  Vec3 at;
  // Decides the material: glow parts go into the unlit lamp mesh, or get a Glow material on a
  // detailed car.
  bool glow = false;
};

// The meshes of one kind in one colour, made once and shared by every copy.
struct CarMeshes {
  engine::MeshPtr body, lamps, wheel, hazardOff, hazardOn;
};

void Add(Mesh& into, const Mesh& part, const Vec3& at, const Vec3& euler = Vec3::Zero()) {
  into.Append(part, Mat4::TRS(at, Quat::Euler(euler), Vec3::One()));
}

// Takes the mesh by value so callers can move theirs in; it is marked changed after the last edit
// and from then on held by shared pointer.
engine::MeshPtr Finish(Mesh mesh, const char* name) {
  mesh.name = name;
  mesh.MarkChanged();
  return std::make_shared<Mesh>(std::move(mesh));
}

// The body's underside is 0.6 of a wheel radius up, and the lamps sit 0.7 of the body height above
// that. For the saloon: 0.198 + 0.532 = 0.73.
float LightHeight(const Body& b) { return b.wheelRadius * 0.6f + b.bodyHeight * 0.7f; }

std::vector<Vec3> HazardCorners(const Body& b) {
  const float y = LightHeight(b), z = b.length / 2 + 0.01f, x = b.width / 2 - 0.05f;
  return {Vec3(-x, y, z), Vec3(x, y, z), Vec3(-x, y, -z), Vec3(x, y, -z)};
}

// Everything of a car's look but the wheels and the hazard lights.
std::vector<PartSpec> PartsOf(const Body& b, const Color& paint, Extra extra) {
  std::vector<PartSpec> parts;
  // The mesh is built around the origin and its place kept apart in `at`, so a part can be merged
  // with an offset or become an object with its own pivot.
  auto box = [&](const char* name, const Vec3& size, const Color& c, const Vec3& at, bool glow = false) {
    parts.push_back({name, MeshBuilder::Box(size, Vec3::Zero(), c), c, at, glow});
  };
  const Color glass = Color::FromRgb(0x22303c), trim = Color::FromRgb(0x202124);
  // Heights stack up from here: for the saloon the floor is 0.198, the body top 0.958 and the roof
  // 1.558.
  const float floor = b.wheelRadius * 0.6f;
  const float bodyTop = floor + b.bodyHeight;
  const float top = bodyTop + b.cabinHeight;
  box("Body", {b.width, b.bodyHeight, b.length}, paint, {0, floor + b.bodyHeight / 2, 0});
  // The cabin: a painted frame with dark glass set into it.
  const Vec3 cabin{0, bodyTop + b.cabinHeight / 2, b.cabinOffset};
  box("Cabin", {b.width * 0.92f, b.cabinHeight, b.cabinLength}, paint, cabin);
  // Wider than the cabin, so the side glass stands out by 0.018 on a saloon and does not flicker
  // against the paint. It is shorter than the cabin, so no glass shows at the front or back; the
  // windscreen below covers the front.
  box("Windows", {b.width * 0.94f, b.cabinHeight * 0.62f, b.cabinLength * 0.96f}, glass,
      cabin + Vec3(0, b.cabinHeight * 0.06f, 0));
  if (!b.boxy)
    box("Windscreen", {b.width * 0.86f, b.cabinHeight * 0.8f, 0.05f}, glass,
        {0, bodyTop + b.cabinHeight * 0.45f, b.cabinOffset + b.cabinLength / 2 + 0.02f});
  for (float z : {b.length / 2, -b.length / 2}) box("Bumper", {b.width + 0.04f, 0.18f, 0.12f}, trim, {0, floor + 0.12f, z});
  const float lightY = LightHeight(b), fz = b.length / 2 + 0.01f;
  // Lamps straddle the end faces: 0.04 deep and centred 0.01 outside, they show 0.03 of their
  // depth.
  for (float x : {-b.width * 0.36f, b.width * 0.36f}) {
    box("Headlight", {0.32f, 0.12f, 0.04f}, Color::FromRgb(0xfff4d6), {x, lightY, fz}, true);
    box("TailLight", {0.3f, 0.12f, 0.04f}, Color::FromRgb(0xc81010), {x, lightY, -fz}, true);
  }
  switch (extra) {
    case Extra::Taxi:
      box("TaxiSign", {0.6f, 0.18f, 0.25f}, Color::FromRgb(0xfff2a0), {0, top + 0.09f, b.cabinOffset}, true);
      box("Chequers", {b.width + 0.01f, 0.1f, 1.6f}, Color::FromRgb(0x111111), {0, floor + b.bodyHeight * 0.55f, 0});
      break;
    case Extra::Bus:
      // A livery band and a destination board.
      box("Band", {b.width + 0.02f, 0.25f, b.length * 0.99f}, Color::FromRgb(0xf4f4f4), {0, bodyTop - 0.2f, 0});
      box("Destination", {1.6f, 0.25f, 0.05f}, Color::FromRgb(0xffa020), {0, top - 0.2f, b.length / 2 + 0.02f}, true);
      break;
    case Extra::Spoiler:
      box("Spoiler", {b.width * 0.9f, 0.05f, 0.3f}, trim, {0, bodyTop + 0.25f, -b.length / 2 + 0.2f});
      // The stands reach from 0.005 below the body top to 0.245 above it, and the wing's underside
      // is at 0.225, so they overlap both and leave no gap.
      for (float x : {-0.6f, 0.6f}) box("SpoilerStand", {0.05f, 0.25f, 0.1f}, trim, {x, bodyTop + 0.12f, -b.length / 2 + 0.2f});
      for (float x : {-0.25f, 0.25f})
        box("Stripe", {0.18f, 0.01f, b.length * 0.98f}, Color::FromRgb(0xf0f0f0), {x, bodyTop + 0.005f, 0});
      break;
    case Extra::None: break;
  }
  return parts;
}

// Merges the parts by material, so an ordinary car needs one body and one lamp renderer however
// many boxes it has.
CarMeshes MakeMeshes(const Body& b, const Color& paint, Extra extra) {
  CarMeshes m;
  Mesh body, lamps;
  for (const PartSpec& part : PartsOf(b, paint, extra)) Add(part.glow ? lamps : body, part.mesh, part.at);
  // A wheel rolling along +Z (axle along X): tyre, rim and hub.
  Mesh wheel;
  const float r = b.wheelRadius, w = 0.22f;
  // Ring radius plus tube radius gives exactly the wheel radius (saloon 0.22 + 0.11 = 0.33), so a
  // wheel centred at that height just touches the ground.
  Add(wheel, MeshBuilder::Torus(r - w * 0.5f, w * 0.5f, 20, 8, Color::FromRgb(0x1c1c1c)), {}, {0, 0, 90});
  Add(wheel, MeshBuilder::Cylinder(r - w * 0.9f, w * 0.7f, 14, Color::FromRgb(0xb0b3b8)), {}, {0, 0, 90});
  Add(wheel, MeshBuilder::Cylinder(r * 0.22f, w * 1.05f, 8, Color::FromRgb(0x9a9a9a)), {}, {0, 0, 90});
  Mesh off, on;
  // Both lens sets are baked at the same corners, so the lit set covers the dull one's place when
  // it is moved to the root's origin.
  for (const Vec3& p : HazardCorners(b)) {
    Add(off, MeshBuilder::Box({0.12f, 0.1f, 0.05f}, Vec3::Zero(), Color::FromRgb(0x8a5a10)), p);
    Add(on, MeshBuilder::Sphere(0.07f, 10, 6, Color::FromRgb(0xffa010)), p);
  }
  m.body = Finish(std::move(body), "CarBody");
  m.lamps = Finish(std::move(lamps), "CarLamps");
  m.wheel = Finish(std::move(wheel), "CarWheel");
  m.hazardOff = Finish(std::move(off), "HazardOff");
  m.hazardOn = Finish(std::move(on), "HazardOn");
  return m;
}

// The returned reference stays good as the cache grows, because a std::map does not move its
// entries. Entries are not removed, so each new colour adds meshes for the rest of the run.
const CarMeshes& MeshesFor(const Body& b, const Color& paint, Extra extra) {
  using Key = std::tuple<std::string, uint32_t, int>;
  static std::map<Key, CarMeshes> cache;
  auto& slot = cache[Key{b.name, paint.ToRgba8(), static_cast<int>(extra)}];
  // Looking up a new key leaves an empty slot; a null body mesh marks it as still to be made.
  if (!slot.body) slot = MakeMeshes(b, paint, extra);
  return slot;
}

// One material for all cars, as the colour lies in the vertices. Changing it on one car would
// change every car that uses it.
engine::MaterialPtr VertexPaint() {
  static engine::MaterialPtr m = [] {
    auto p = std::make_shared<engine::Material>();
    p->name = "CarPaint";
    p->useVertexColors = true;
    return p;
  }();
  return m;
}

engine::MaterialPtr VertexGlow() {
  static engine::MaterialPtr m = [] {
    auto p = std::make_shared<engine::Material>();
    p->name = "CarLamps";
    p->useVertexColors = true;
    // Unlit, so lamps keep their full colour whatever the scene's lighting.
    p->lit = false;
    p->castsFog = false;
    return p;
  }();
  return m;
}

engine::GameObject* MeshObject(engine::GameObject& parent, const char* name, const engine::MeshPtr& mesh,
                               const engine::MaterialPtr& material, const Vec3& at = Vec3::Zero()) {
  engine::GameObject* obj = ModelKit::Marker(parent, name, at);
  obj->AddComponent<engine::MeshRenderer>(mesh, material);
  return obj;
}

// What BuildBody made, for Build to wire into VehicleRefData. The pointers are plain references to
// objects in the world and own nothing.
struct BuiltCar {
  engine::GameObject* root;
  std::vector<engine::Transform*> wheels;
  engine::Transform *off, *on;
  engine::RigidBody* body;
};

// `detailed`: every part its own object (for a car whose panels dent), else one body and one lamp mesh.
BuiltCar BuildBody(engine::World& world, const Body& b, const Color& paint, const std::string& name, Extra extra,
                   int layer, bool detailed = false) {
  BuiltCar car{};
  engine::GameObject* root = world.CreateObject(name);
  root->SetLayer(layer);
  car.root = root;
  const CarMeshes& m = MeshesFor(b, paint, extra);
  if (detailed) {
    // The parts are made afresh, not taken from the cache, because that holds them already merged.
    // The wheels and hazard lenses still come from the cache.
    for (PartSpec& part : PartsOf(b, paint, extra))
      ModelKit::Part(*root, part.name, std::move(part.mesh), part.glow ? ModelKit::Glow(part.colour) : ModelKit::Paint(part.colour),
                     part.at);
  } else {
    MeshObject(*root, "Body", m.body, VertexPaint());
    MeshObject(*root, "Lamps", m.lamps, VertexGlow());
  }
  // For the saloon the wheels stand at x = ±0.78 and z = ±1.52.
  const float wx = b.width / 2 - 0.12f, wz = b.length / 2 - b.wheelInset;
  // Names and positions are matched by index, and Wheels keeps this order: front left, front
  // right, rear left, rear right.
  const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  const Vec3 at[] = {{-wx, b.wheelRadius, wz}, {wx, b.wheelRadius, wz}, {-wx, b.wheelRadius, -wz}, {wx, b.wheelRadius, -wz}};
  for (int i = 0; i < 4; ++i) car.wheels.push_back(&MeshObject(*root, names[i], m.wheel, VertexPaint(), at[i])->transform());

  // The "off" lenses show at the root's origin; the lit set waits out of sight below.
  car.off = &MeshObject(*root, "HazardLightsOff", m.hazardOff, VertexPaint())->transform();
  // Hidden by distance, not by being disabled. The lights are placed under this object and go down
  // with it, far beyond their range of 3 from the road.
  engine::GameObject* on = MeshObject(*root, "HazardLightsOn", m.hazardOn, VertexGlow(), Vec3(0, -10000.0f, 0));
  car.on = &on->transform();
  for (const Vec3& p : HazardCorners(b)) {
    engine::GameObject* lamp = ModelKit::Marker(*on, "Hazard", p);
    auto* light = lamp->AddComponent<engine::Light>();
    light->color = Color::FromRgb(0xffa010);
    light->intensity = 1.5f;
    light->range = 3.0f;
    light->haloSize = 0.56f;
  }

  // One box around body and cabin; a kinematic body, as traffic drives it along its lane.
  const float floor = b.wheelRadius * 0.6f, height = floor + b.bodyHeight + b.cabinHeight;
  // Reaches from half the floor height up to the roof, which leaves a gap above the road. For the
  // saloon: 1.459 tall, centred at 0.8285, so from 0.099 to 1.558.
  auto* box = root->AddComponent<engine::BoxCollider>(Vec3(b.width, height - floor * 0.5f, b.length));
  box->SetCenter({0, (height + floor * 0.5f) / 2, 0});
  car.body = root->AddComponent<engine::RigidBody>();
  // Of the bodies defined here only the bus, at 11.0, is longer than 8; the van weighs the same as
  // a saloon.
  car.body->SetMass(b.length > 8.0f ? 9000.0f : 1300.0f);
  car.body->SetKinematic(true);
  // Gravity is off as well as the body being kinematic, so code that sets a car loose must change
  // both.
  car.body->SetUseGravity(false);
  return car;
}

Color PaintOf(TrafficCarModels::Kind kind, int variant) {
  static const uint32_t palette[] = {0xb8202a, 0x1f4e9c, 0xdedede, 0x2b2b2b, 0x3c7d3a, 0x8a8f96, 0x6b3b8a, 0xd87a1c};
  if (kind == TrafficCarModels::Kind::Taxi) return Color::FromRgb(0xf5c518);
  if (kind == TrafficCarModels::Kind::Bus) return Color::FromRgb(variant % 2 ? 0xc0262d : 0x1d5f9e);
  // Stepping by 5 through 8 colours reaches all of them before repeating, and the kind shifts the
  // start. Saloons 0, 1 and 2 get entries 0, 5 and 2. The variant must not be negative, or the
  // remainder would index before the palette.
  return Color::FromRgb(palette[(variant * 5 + static_cast<int>(kind) * 2) % 8]);
}

}  // namespace

std::string TrafficCarModels::KindName(Kind kind) { return BodyOf(kind).name; }

// Leaves the body kinematic and adds no horn or handler; the caller supplies what drives it. The
// paint is ignored for a taxi.
engine::GameObject* TrafficCarModels::BuildDetailed(engine::World& world, Kind kind, const Color& paint) {
  const Body b = BodyOf(kind);
  const Color colour = kind == Kind::Taxi ? Color::FromRgb(0xf5c518) : paint;
  const Extra extra = kind == Kind::Taxi ? Extra::Taxi : kind == Kind::Bus ? Extra::Bus : Extra::None;
  return BuildBody(world, b, colour, std::string("Car ") + b.name, extra, world::GameLayers::kAI, true).root;
}

engine::GameObject* TrafficCarModels::Build(engine::World& world, Kind kind, const Color& paint) {
  const Body b = BodyOf(kind);
  const Color colour = kind == Kind::Taxi ? Color::FromRgb(0xf5c518) : paint;
  const Extra extra = kind == Kind::Taxi ? Extra::Taxi : kind == Kind::Bus ? Extra::Bus : Extra::None;
  BuiltCar car = BuildBody(world, b, colour, std::string("Car ") + b.name, extra, world::GameLayers::kAI);

  // The two-tone horn, heard from the car.
  auto* horn = car.root->AddComponent<engine::AudioSource>(SoundBank::Shared().Get("CarHorn"));
  horn->SetSpatialBlend(1.0f);
  horn->SetMinDistance(6.0f);
  horn->SetMaxDistance(120.0f);
  auto* handler = car.root->AddComponent<AICarHandler>();
  auto* ref = car.root->AddComponent<VehicleRefData>();
  ref->Wheels = car.wheels;
  ref->HornAudio = horn;
  // The box collider sits on the root itself, so the root is the collider object too.
  ref->ColliderObj = car.root;
  ref->CarHandlerScript = handler;
  ref->Rigidbody = car.body;
  ref->HazardLightsOff = car.off;
  ref->HazardLightsOn = car.on;
  return car.root;
}

engine::Template TrafficCarModels::TemplateFor(Kind kind, int variant) {
  const Color paint = PaintOf(kind, variant);
  // The colour is settled when the template is made and captured by value, so every car from one
  // template looks the same and shares its meshes.
  return [kind, paint](engine::World& world) { return Build(world, kind, paint); };
}

// A repeated kind is a separate template with its own paint. Inserting or reordering entries
// shifts both the ids and the colours after that point.
const std::vector<TrafficCarModels::Kind>& TrafficCarModels::TemplateKinds() {
  using K = Kind;
  static const std::vector<Kind> kinds = {K::Saloon, K::Saloon,    K::Saloon, K::Hatchback, K::Hatchback, K::Hatchback,
                                          K::Estate, K::Estate,    K::Van,    K::Van,       K::Taxi,      K::Taxi,
                                          K::Bus,    K::Bus};
  return kinds;
}

// Worked out from the list, so it follows any change there; at present it gives 8, 9, 12 and 13.
std::vector<int> TrafficCarModels::LargeVehicleTemplateIds() {
  std::vector<int> ids;
  const auto& kinds = TemplateKinds();
  for (size_t i = 0; i < kinds.size(); ++i)
    if (IsLargeVehicle(kinds[i])) ids.push_back(static_cast<int>(i));
  return ids;
}

engine::GameObject* TrafficCarModels::BuildSpark(engine::World& world) {
  engine::GameObject* obj = world.CreateObject("Spark");
  auto* sparks = obj->AddComponent<engine::ParticleSystem>();
  sparks->loop = false;
  sparks->playOnAwake = false;
  sparks->duration = 0.3f;
  // No steady emission: the whole effect is the single burst of 24 at time zero. As it neither
  // loops nor plays on awake, whoever creates it must start it.
  sparks->emissionRate = 0.0f;
  sparks->bursts = {{0.0f, 24}};
  sparks->shape = engine::ParticleShape::Sphere;
  sparks->shapeRadius = 0.1f;
  sparks->startLifetimeMin = 0.25f;
  sparks->startLifetimeMax = 0.6f;
  sparks->startSpeedMin = 3.0f;
  sparks->startSpeedMax = 9.0f;
  sparks->startSizeMin = 0.04f;
  sparks->startSizeMax = 0.09f;
  sparks->startColor = Color::FromRgb(0xffd27a);
  // Alpha falls to zero, so sparks fade out and do not vanish at once.
  sparks->endColor = Color{1.0f, 0.4f, 0.1f, 0.0f};
  sparks->gravityModifier = 1.0f;
  sparks->velocityStretch = 0.04f;
  sparks->maxParticles = 64;
  return obj;
}

void TrafficCarModels::Configure(TrafficLaneManager& traffic) {
  using L = world::GameLayers;
  // Clearing first lets Configure run again without doubling the list, which would break the match
  // between index and id.
  traffic.CarTemplates.clear();
  const auto& kinds = TemplateKinds();
  for (size_t i = 0; i < kinds.size(); ++i) {
    TrafficLaneManager::CarData entry;
    // The index doubles as the paint variant, so the two buses at 12 and 13 come out blue and red.
    entry.VehicleTemplate = TemplateFor(kinds[i], static_cast<int>(i));
    entry.IsLargeVehicle = IsLargeVehicle(kinds[i]);
    entry.KindName = KindName(kinds[i]);
    traffic.CarTemplates.push_back(std::move(entry));
  }
  traffic.RoadLayer = engine::Layers::Bit(L::kRoad);
  traffic.PlayerLayer = engine::Layers::Bit(L::kPlayer) | engine::Layers::Bit(L::kBike);
  traffic.AILayer = engine::Layers::Bit(L::kAI);
  traffic.DynamicAILayer = engine::Layers::Bit(L::kDynamicAI);
  traffic.HitParticle = [](engine::World& world) { return BuildSpark(world); };
  traffic.HitSound = SoundBank::Shared().Get("HitSound");
  traffic.SmallHitSound = SoundBank::Shared().Get("SmallHitSound");
  // An existing source is kept, so a second call does not add another child object.
  if (!traffic.HitSource) {
    engine::GameObject* obj = traffic.gameObject().world().CreateObject("TrafficHitSource", &traffic.transform());
    traffic.HitSource = obj->AddComponent<engine::AudioSource>();
    traffic.HitSource->SetSpatialBlend(1.0f);
    traffic.HitSource->SetMinDistance(8.0f);
    traffic.HitSource->SetMaxDistance(150.0f);
  }
}

engine::GameObject* TrafficCarModels::BuildSuspectCar(engine::World& world) {
  // Its own name keeps it apart in the mesh cache. The roof comes to 1.336, against 1.558 for the
  // saloon.
  const Body muscle{"Suspect", 4.8f, 1.95f, 0.62f, 0.5f, 2.0f, -0.45f, 0.36f, 0.8f, false};
  BuiltCar car = BuildBody(world, muscle, Color::FromRgb(0x6e0f16), "SuspectCar", Extra::Spoiler, world::GameLayers::kDynamicAI);
  // BuildBody sets the layer on the root; this makes sure the wheels, lamps and hazard objects are
  // on it too.
  car.root->SetLayerRecursively(world::GameLayers::kDynamicAI);
  return car.root;
}

}  // namespace content
