/*
 * Builds the two glowing objects a mission places on the road. Both have a root at ground level
 * that carries a sphere trigger, visible parts beneath it and a light column from the shared Beam
 * helper. The child names are part of the contract: the mission templates find "Movable" and
 * "Beam" by name to connect the pickup's handler.
 */
#include "content/models/PickupModels.h"

#include "content/models/ModelKit.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/ParticleSystem.h"

namespace content {

using engine::Color;
using engine::MeshBuilder;
using engine::Vec3;

namespace {

// A column of light: a faint glowing shaft, and particles rising through it
// from the object "Beam" (particle cones emit along +Z, so it is tipped up).
void Beam(engine::GameObject& parent, const Color& colour, float height) {
  // The cylinder is centred on its own origin, so lifting it by half its height puts its foot on
  // the ground.
  ModelKit::Part(parent, "BeamShaft", MeshBuilder::Cylinder(0.35f, height, 12), ModelKit::Glow(colour, 0.1f),
                 {0, height / 2, 0});
  engine::GameObject* beam = ModelKit::Marker(parent, "Beam", {0, 0.2f, 0}, {-90, 0, 0});
  auto* particles = beam->AddComponent<engine::ParticleSystem>();
  particles->startColor = Color(colour.r, colour.g, colour.b, 0.6f);
  // The lifetime is the height over the mean speed of 15: a beam of 60 lasts 4 seconds, in which
  // particles climb 48 to 72 units. At 25 per second, about 100 are alive at once.
  particles->startLifetimeMin = particles->startLifetimeMax = height / 15.0f;
  particles->startSpeedMin = 12.0f;
  particles->startSpeedMax = 18.0f;
  particles->startSizeMin = 0.8f;
  particles->startSizeMax = 1.4f;
  particles->emissionRate = 25.0f;
  particles->shape = engine::ParticleShape::Cone;
  particles->coneAngle = 2.0f;
  particles->velocityStretch = 0.08f;
  particles->simulationSpace = engine::ParticleSpace::Local;
}

}  // namespace

engine::GameObject* PickupModels::Pickup(engine::World& world) {
  engine::GameObject* root = world.CreateObject("Pickup");
  // The gem, ring and light hang from this child, so they can spin and bob while the beam and the
  // trigger on the root stay still.
  engine::GameObject* movable = ModelKit::Marker(*root, "Movable", {0, 1.2f, 0});
  // With so few segments the sphere comes out faceted, like a cut stone.
  ModelKit::Part(*movable, "Gem", MeshBuilder::Sphere(0.55f, 4, 2), ModelKit::Paint(Color::FromRgb(0xffc21a)));
  ModelKit::Part(*movable, "Ring", MeshBuilder::Torus(0.8f, 0.06f, 24, 8), ModelKit::Glow(Color::FromRgb(0xffe070)), {}, {90, 0, 0});
  auto* glow = movable->AddComponent<engine::Light>();
  glow->color = Color::FromRgb(0xffd040);
  glow->range = 10.0f;
  glow->haloSize = 2.5f;
  Beam(*root, Color::FromRgb(0xffd040), 60.0f);
  // The bike collects it by driving through this trigger.
  auto* trigger = root->AddComponent<engine::SphereCollider>(2.5f);
  trigger->SetCenter({0, 1.2f, 0});
  trigger->SetTrigger(true);
  return root;
}

engine::GameObject* PickupModels::DestinationMarker(engine::World& world) {
  engine::GameObject* root = world.CreateObject("DestinationMarker");
  ModelKit::Part(*root, "Ring", MeshBuilder::Torus(4.0f, 0.25f, 40, 8), ModelKit::Glow(Color::FromRgb(0x30ff80)), {0, 0.3f, 0});
  ModelKit::Part(*root, "Disc", MeshBuilder::Cylinder(3.8f, 0.05f, 32), ModelKit::Glow(Color::FromRgb(0x30ff80), 0.3f), {0, 0.12f, 0});
  engine::GameObject* arrow = ModelKit::Marker(*root, "Arrow", {0, 4.0f, 0});
  // The half turn points the cone down at the road. It is 1.4 high and reaches 0.7 above its
  // centre, while the shaft starts at 0.6, so the two overlap slightly and show no gap.
  ModelKit::Part(*arrow, "Head", MeshBuilder::Cone(1.0f, 0.0f, 1.4f, 16), ModelKit::Glow(Color::FromRgb(0x30ff80)), {0, 0, 0}, {180, 0, 0});
  ModelKit::Part(*arrow, "Shaft", MeshBuilder::Cylinder(0.35f, 1.4f, 12), ModelKit::Glow(Color::FromRgb(0x30ff80)), {0, 1.3f, 0});
  Beam(*root, Color::FromRgb(0x30ff80), 80.0f);
  // The trigger radius equals the ring's, so the zone matches what is drawn on the road.
  auto* trigger = root->AddComponent<engine::SphereCollider>(4.0f);
  trigger->SetCenter({0, 1.0f, 0});
  trigger->SetTrigger(true);
  return root;
}

}  // namespace content
