#include "content/models/RiderModel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/models/ModelKit.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshBuilder.h"
#include "world/GameLayers.h"

namespace content {

using engine::Color;
using engine::MeshBuilder;
using engine::Quat;
using engine::Vec3;

namespace {

// A bone: a joint object with a capsule hanging from it along `down` (local).
engine::GameObject* Bone(engine::GameObject& parent, const std::string& name, const Vec3& at, float length, float radius,
                         const engine::MaterialPtr& paint) {
  engine::GameObject* joint = ModelKit::Marker(parent, name, at);
  ModelKit::Part(*joint, name + " Mesh", MeshBuilder::Capsule(radius, std::max(length, 2 * radius), 10), paint,
                 {0, -length / 2, 0});
  return joint;
}

}  // namespace

engine::GameObject* RiderModel::Build(engine::World& world) {
  const auto jacket = ModelKit::Paint(Color::FromRgb(0x1c2440));
  const auto vest = ModelKit::Paint(Color::FromRgb(0xd8f21a));
  const auto trousers = ModelKit::Paint(Color::FromRgb(0x15181f));
  const auto gloves = ModelKit::Paint(Color::FromRgb(0x111111));
  const auto helmet = ModelKit::Paint(Color::FromRgb(0xf4f4f4));
  engine::GameObject* root = world.CreateObject("Rider");
  root->SetLayer(world::GameLayers::kPlayer);

  engine::GameObject* hips = ModelKit::Marker(*root, "Hips", {0, 0.95f, 0});
  ModelKit::Part(*hips, "Pelvis", MeshBuilder::Box({0.34f, 0.18f, 0.22f}), trousers);
  engine::GameObject* spine = ModelKit::Marker(*hips, "Spine", {0, 0.1f, 0});
  ModelKit::Part(*spine, "Belly", MeshBuilder::Box({0.32f, 0.2f, 0.2f}), jacket, {0, 0.1f, 0});
  engine::GameObject* chest = ModelKit::Marker(*spine, "Chest", {0, 0.2f, 0});
  ModelKit::Part(*chest, "Torso", MeshBuilder::Box({0.4f, 0.32f, 0.24f}), jacket, {0, 0.14f, 0});
  ModelKit::Part(*chest, "Vest", MeshBuilder::Box({0.42f, 0.24f, 0.26f}), vest, {0, 0.12f, 0});
  engine::GameObject* neck = ModelKit::Marker(*chest, "Neck", {0, 0.32f, 0});
  ModelKit::Part(*neck, "NeckMesh", MeshBuilder::Cylinder(0.05f, 0.1f, 8), jacket, {0, 0.04f, 0});
  engine::GameObject* head = ModelKit::Marker(*neck, "Head", {0, 0.1f, 0});
  ModelKit::Part(*head, "Helmet", MeshBuilder::Sphere(0.15f, 14, 10), helmet, {0, 0.11f, 0});
  ModelKit::Part(*head, "HelmetStripe", MeshBuilder::Box({0.04f, 0.04f, 0.3f}), ModelKit::Paint(Color::FromRgb(0x1d4fd8)), {0, 0.25f, 0});
  ModelKit::Part(*head, "Visor", MeshBuilder::Box({0.22f, 0.08f, 0.04f}), ModelKit::Glass(Color(0.1f, 0.12f, 0.15f, 0.8f)),
                 {0, 0.1f, 0.14f});

  for (int side : {-1, 1}) {
    const std::string s = side < 0 ? "L" : "R";
    const float x = 0.24f * side;
    engine::GameObject* shoulder = ModelKit::Marker(*chest, "Shoulder" + s, {x, 0.27f, 0});
    engine::GameObject* upper = Bone(*shoulder, "UpperArm" + s, {0, 0, 0}, 0.3f, 0.055f, jacket);
    engine::GameObject* lower = Bone(*upper, "LowerArm" + s, {0, -0.3f, 0}, 0.27f, 0.048f, jacket);
    engine::GameObject* hand = ModelKit::Marker(*lower, "Hand" + s, {0, -0.27f, 0});
    ModelKit::Part(*hand, "Glove", MeshBuilder::Box({0.08f, 0.1f, 0.1f}), gloves, {0, -0.04f, 0});
    engine::GameObject* thigh = Bone(*hips, "Thigh" + s, {0.1f * side, -0.06f, 0}, 0.44f, 0.075f, trousers);
    engine::GameObject* shin = Bone(*thigh, "Shin" + s, {0, -0.44f, 0}, 0.42f, 0.062f, trousers);
    engine::GameObject* foot = ModelKit::Marker(*shin, "Foot" + s, {0, -0.42f, 0});
    ModelKit::Part(*foot, "Boot", MeshBuilder::Box({0.11f, 0.1f, 0.26f}), gloves, {0, -0.03f, 0.06f});
  }
  return root;
}

void RiderModel::ReachTarget(engine::Transform& upper, engine::Transform& middle, engine::Transform& end,
                             const Vec3& target, const Vec3& hint) {
  const Vec3 a = upper.Position(), b = middle.Position(), c = end.Position();
  const float lenAB = Vec3::Distance(a, b), lenBC = Vec3::Distance(b, c);
  if (lenAB < 1e-5f || lenBC < 1e-5f) return;
  Vec3 toTarget = target - a;
  const float reach = std::clamp(toTarget.Length(), std::fabs(lenAB - lenBC) + 1e-4f, lenAB + lenBC - 1e-4f);
  const Vec3 dir = toTarget.LengthSquared() > 1e-10f ? toTarget.Normalized() : (c - a).Normalized();
  // The bend plane holds the reach direction and the hint.
  Vec3 bend = Vec3::ProjectOnPlane(hint - a, dir);
  if (bend.LengthSquared() < 1e-10f) bend = Vec3::ProjectOnPlane(b - a, dir);
  if (bend.LengthSquared() < 1e-10f) bend = Vec3::ProjectOnPlane(Vec3::Up(), dir);
  bend = bend.Normalized();
  // Law of cosines: the angle at the upper joint between the reach and the upper bone.
  const float cosA = std::clamp((lenAB * lenAB + reach * reach - lenBC * lenBC) / (2 * lenAB * reach), -1.0f, 1.0f);
  const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
  const Vec3 newB = a + (dir * cosA + bend * sinA) * lenAB;
  upper.SetRotation(Quat::FromToRotation(b - a, newB - a) * upper.Rotation());
  const Vec3 bNow = middle.Position(), cNow = end.Position();
  const Vec3 newC = a + dir * reach;
  middle.SetRotation(Quat::FromToRotation(cNow - bNow, newC - bNow) * middle.Rotation());
}

}  // namespace content
