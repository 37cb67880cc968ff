#include "content/models/PropModels.h"

#include "content/models/ModelKit.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshBuilder.h"
#include "vehicles/UnfreezeOnCollision.h"
#include "world/GameLayers.h"

namespace content {

using engine::Color;
using engine::MeshBuilder;
using engine::Vec3;

namespace {
// A prop's root: a light body that stands frozen (no gravity, every axis
// locked, asleep) until something sets it free, and one box around it.
engine::GameObject* Root(engine::World& world, const char* name, const Vec3& size, float mass) {
  engine::GameObject* root = world.CreateObject(name);
  root->SetLayer(world::GameLayers::kProps);
  auto* box = root->AddComponent<engine::BoxCollider>(size);
  box->SetCenter({0, size.y / 2, 0});
  auto* body = root->AddComponent<engine::RigidBody>();
  body->SetMass(mass);
  body->SetUseGravity(false);
  body->SetConstraints(engine::kFreezeAll);
  body->Sleep();
  return root;
}

// The last step of every prop: it stands frozen until the player's bike hits
// it. Added once the parts are there, since it takes their renderers when
// created (a template built outside a batch creates it at once).
engine::GameObject* Knockable(engine::GameObject* root) {
  root->AddComponent<UnfreezeOnCollision>();
  return root;
}
}  // namespace

engine::GameObject* PropModels::Cone(engine::World& world) {
  engine::GameObject* root = Root(world, "Cone", {0.45f, 0.75f, 0.45f}, 3.0f);
  // A cone is knocked over, never a reason to fall off the bike. Its weight
  // is in its base, so a push high on it tips it rather than sliding it
  // along on the bike's nose.
  root->SetTag("PlayerWontFallOff");
  root->GetComponent<engine::RigidBody>()->SetCenterOfMass({0, 0.08f, 0});
  ModelKit::Part(*root, "Base", MeshBuilder::Box({0.45f, 0.04f, 0.45f}), ModelKit::Paint(Color::FromRgb(0x222222)), {0, 0.02f, 0});
  ModelKit::Part(*root, "Body", MeshBuilder::Cone(0.18f, 0.03f, 0.7f, 12), ModelKit::Paint(Color::FromRgb(0xff5a10)), {0, 0.39f, 0});
  ModelKit::Part(*root, "Stripe", MeshBuilder::Cone(0.125f, 0.085f, 0.12f, 12), ModelKit::Paint(Color::White()), {0, 0.45f, 0});
  return Knockable(root);
}

engine::GameObject* PropModels::Barrier(engine::World& world) {
  engine::GameObject* root = Root(world, "Barrier", {1.9f, 1.05f, 0.5f}, 15.0f);
  for (float x : {-0.9f, 0.9f})
    ModelKit::Part(*root, "Leg", MeshBuilder::Box({0.08f, 1.0f, 0.5f}), ModelKit::Paint(Color::FromRgb(0x9a9a9a)), {x, 0.5f, 0});
  for (int i = 0; i < 4; ++i)
    ModelKit::Part(*root, "Stripe", MeshBuilder::Box({0.45f, 0.3f, 0.06f}),
                   ModelKit::Paint(i % 2 ? Color::White() : Color::FromRgb(0xd01818)), {-0.675f + i * 0.45f, 0.85f, 0});
  ModelKit::Part(*root, "Lamp", MeshBuilder::Sphere(0.07f, 8, 6), ModelKit::Glow(Color::FromRgb(0xffb000)), {0.9f, 1.08f, 0});
  return Knockable(root);
}

engine::GameObject* PropModels::Bin(engine::World& world) {
  engine::GameObject* root = Root(world, "Bin", {0.66f, 0.96f, 0.66f}, 12.0f);
  ModelKit::Part(*root, "Body", MeshBuilder::Cylinder(0.3f, 0.9f, 12), ModelKit::Paint(Color::FromRgb(0x2f5d3a)), {0, 0.45f, 0});
  ModelKit::Part(*root, "Lid", MeshBuilder::Cylinder(0.33f, 0.06f, 12), ModelKit::Paint(Color::FromRgb(0x1f3d27)), {0, 0.93f, 0});
  return Knockable(root);
}

engine::GameObject* PropModels::Bench(engine::World& world) {
  engine::GameObject* root = Root(world, "Bench", {1.8f, 0.95f, 0.5f}, 40.0f);
  const auto wood = ModelKit::Paint(Color::FromRgb(0x8a5a32));
  const auto iron = ModelKit::Paint(Color::FromRgb(0x2b2b2b));
  ModelKit::Part(*root, "Seat", MeshBuilder::Box({1.8f, 0.06f, 0.45f}), wood, {0, 0.45f, 0});
  ModelKit::Part(*root, "Back", MeshBuilder::Box({1.8f, 0.4f, 0.05f}), wood, {0, 0.75f, -0.22f}, {-10, 0, 0});
  for (float x : {-0.8f, 0.8f}) ModelKit::Part(*root, "Leg", MeshBuilder::Box({0.06f, 0.45f, 0.45f}), iron, {x, 0.22f, 0});
  return Knockable(root);
}

}  // namespace content
