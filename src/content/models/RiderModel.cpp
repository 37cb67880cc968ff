/*
 * Builds the motorbike rider as a tree of named pivots with simple meshes, rigs it for animation
 * and ragdoll physics, and seats it on a bike. Build makes the bare figure, Rig adds the poses,
 * inverse kinematics chains, bodies, joints and sound sources, and MountOn does both through
 * BuildRigged before wiring the result to the bike's control. The steps find each other's work by
 * object name, so a renamed bone breaks the poses, the ragdoll and the mounting together. Rig must
 * come after Build because it looks the bones up, and the collision handlers come after Rig
 * because they go on the bodies it creates.
 */
#include "content/models/RiderModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/models/ModelKit.h"
#include "content/sounds/SoundBank.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Ragdoll.h"
#include "engine/anim/TwoBoneIK.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshBuilder.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/CrashCollisionHandler.h"
#include "vehicles/PlayerCollisionHandler.h"
#include "vehicles/WaterCollisionHandler.h"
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
  // The joint stays a separate object from its mesh, so turning it swings the limb about its upper
  // end. The mesh gets the suffix " Mesh", which keeps an exact search for the bone's name from
  // landing on it.
  engine::GameObject* joint = ModelKit::Marker(parent, name, at);
  // The length is kept to at least two radii, the room the capsule's round ends take. Half the
  // length down puts the top of the limb at the joint.
  ModelKit::Part(*joint, name + " Mesh", MeshBuilder::Capsule(radius, std::max(length, 2 * radius), 10), paint,
                 {0, -length / 2, 0});
  return joint;
}

}  // namespace

// Makes the figure standing straight, facing +Z, with arms and legs hanging along -Y. The pose
// angles, the ragdoll's shapes and the seat offset are all written against this stance and these
// sizes.
engine::GameObject* RiderModel::Build(engine::World& world) {
  const auto jacket = ModelKit::Paint(Color::FromRgb(0x1c2440));
  const auto vest = ModelKit::Paint(Color::FromRgb(0xd8f21a));
  const auto trousers = ModelKit::Paint(Color::FromRgb(0x15181f));
  const auto gloves = ModelKit::Paint(Color::FromRgb(0x111111));
  const auto helmet = ModelKit::Paint(Color::FromRgb(0xf4f4f4));
  engine::GameObject* root = world.CreateObject("Rider");
  root->SetLayer(world::GameLayers::kPlayer);

  // The hip height matches the legs: 0.95 - 0.06 - 0.44 - 0.42 leaves the ankle 0.03 above the
  // root's origin. A change here also moves the rider on the seat, since SeatOffset counts on
  // 0.95.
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

  // Left is -X and right is +X. The length given to a bone must equal the drop to the next pivot,
  // as with the upper arm's 0.3 and the lower arm's -0.3, or the limb shows a gap or overlap at
  // the joint.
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

// The three transforms run from parent to child, such as UpperArmL, LowerArmL and HandL. With the
// lengths from Build an arm reaches 0.3 + 0.27 = 0.57 from the shoulder and a leg 0.44 + 0.42 =
// 0.86 from the hip, so a target beyond that can't be met by bending alone.
void RiderModel::ReachTarget(engine::Transform& upper, engine::Transform& middle, engine::Transform& end,
                             const Vec3& target, const Vec3& hint) {
  engine::TwoBoneIK::Solve(upper, middle, end, target, hint);
}

namespace {

// Walks the tree depth first with its own stack and returns the first exact match. A missing bone
// throws instead of giving null, so callers can use the reference unchecked and a rename shows up
// as soon as the rider is rigged.
engine::Transform& Bone(engine::GameObject& rider, const std::string& name) {
  std::vector<engine::Transform*> stack{&rider.transform()};
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    if (t->gameObject().Name() == name) return *t;
    for (int i = 0; i < t->ChildCount(); ++i) stack.push_back(t->GetChild(i));
  }
  throw std::runtime_error("rider has no bone " + name);
}

// Bodies start kinematic so that the pose, not the physics, moves the bones while riding. The low
// depenetration speed keeps overlapping parts from being flung apart when they are first
// simulated, and the drag helps the limbs settle.
engine::RigidBody* Body(engine::Transform& bone, float mass) {
  auto* rb = bone.gameObject().AddComponent<engine::RigidBody>();
  rb->SetMass(mass);
  rb->SetKinematic(true);
  rb->SetMaxDepenetrationVelocity(1.0f);
  rb->SetAngularDrag(4.0f);
  rb->SetDrag(0.05f);
  rb->SetSolverIterations(12);
  return rb;
}

// The extra arguments go straight to the collider's constructor, so their order depends on the
// collider type. Shapes start disabled, matching the kinematic bodies: a riding figure should not
// bump into its own bike.
template <class C, class... A>
void Shape(engine::Transform& bone, const Vec3& center, A... args) {
  auto* c = bone.gameObject().AddComponent<C>(args...);
  c->SetCenter(center);
  c->SetFriction(0.8f);
  c->SetEnabled(false);
}

// Ties a bone to a body further up, which need not be its direct parent: the joints skip Spine,
// Neck and the shoulders, as those carry no body. The anchor is in the bone's own space and the
// limits are in degrees.
void Cone(engine::Transform& bone, engine::RigidBody* to, const Vec3& anchor, const Vec3& axis, float s1, float s2,
          float twist) {
  auto* j = bone.gameObject().AddComponent<engine::ConeTwistJoint>();
  j->SetAnchor(anchor);
  j->SetAxis(axis);
  j->SetSpans(s1, s2, twist);
  j->SetConnectedBody(to);
}

// The knee turns only about the local X axis, where positive angles fold the shin back, as the 82
// of the seated pose does.
void Hinge(engine::Transform& bone, engine::RigidBody* to, float minDeg, float maxDeg) {
  auto* j = bone.gameObject().AddComponent<engine::HingeJoint>();
  j->SetAnchor({0, 0, 0});
  j->SetAxis({1, 0, 0});
  j->SetLimits(minDeg, maxDeg);
  j->SetConnectedBody(to);
}

// Makes nine bodies: pelvis, torso, head, and an upper arm, thigh and shin on each side. Their
// masses come to 12 + 14 + 4 + 2 * (4.3 + 7 + 4) = 60.6. Each parent body is made before the joint
// that connects to it.
void AddRagdoll(engine::GameObject& rider) {
  engine::Transform& hips = Bone(rider, "Hips");
  engine::Transform& chest = Bone(rider, "Chest");
  engine::Transform& head = Bone(rider, "Head");
  engine::RigidBody* pelvis = Body(hips, 12);
  Shape<engine::BoxCollider>(hips, {0, 0.02f, 0}, Vec3{0.34f, 0.24f, 0.22f});
  engine::RigidBody* torso = Body(chest, 14);
  Shape<engine::BoxCollider>(chest, {0, 0.08f, 0}, Vec3{0.4f, 0.44f, 0.24f});
  // The anchor 0.2 below the chest is exactly where the Spine pivot sits, so the torso bends at
  // the waist although Spine has no body.
  Cone(chest, pelvis, {0, -0.2f, 0}, {0, 1, 0}, 25, 25, 15);
  Body(head, 4);
  Shape<engine::SphereCollider>(head, {0, 0.11f, 0}, 0.15f);
  Cone(head, torso, {0, -0.05f, 0}, {0, 1, 0}, 35, 35, 30);
  for (const char* s : {"L", "R"}) {
    const std::string side = s;
    engine::Transform& upperArm = Bone(rider, "UpperArm" + side);
    engine::Transform& lowerArm = Bone(rider, "LowerArm" + side);
    engine::Transform& thigh = Bone(rider, "Thigh" + side);
    engine::Transform& shin = Bone(rider, "Shin" + side);
    // One body per arm: the forearm's shape rides on the upper arm, bent as
    // the pose left it. A forearm of its own, thin and light, rocks at its
    // elbow limit for ever instead of coming to rest.
    Body(upperArm, 4.3f)->SetAngularDrag(6.0f);
    Shape<engine::CapsuleCollider>(upperArm, {0, -0.15f, 0}, 0.055f, 0.33f, 1);
    // Centred at -0.17 and 0.38 long, the shape spans 0.02 to -0.36. That passes the wrist at
    // -0.27 and reaches the tip of the glove, which has no shape of its own.
    Shape<engine::CapsuleCollider>(lowerArm, {0, -0.17f, 0}, 0.05f, 0.38f, 1);
    Cone(upperArm, torso, {0, 0, 0}, {0, -1, 0}, 70, 70, 30);
    engine::RigidBody* th = Body(thigh, 7);
    Shape<engine::CapsuleCollider>(thigh, {0, -0.22f, 0}, 0.075f, 0.46f, 1);
    Cone(thigh, pelvis, {0, 0, 0}, {0, -1, 0}, 80, 80, 25);
    Body(shin, 4);
    Shape<engine::CapsuleCollider>(shin, {0, -0.22f, 0}, 0.062f, 0.48f, 1);
    // The range allows 130 degrees of folding but only 3 the other way, so a falling rider's knee
    // can't bend backwards.
    Hinge(shin, th, -3, 130);
  }
  rider.AddComponent<engine::Ragdoll>();
}

using engine::AnimPose;
using engine::Animator;

// Left-side offsets mirrored to the right: y and z turn the other way.
void Both(std::vector<engine::BoneOffset>& out, const std::string& bone, const Vec3& left, const Vec3& swing = {}) {
  // The pitch in x is the same on both sides: a left thigh of (-72, 0, -8) gives a right thigh of
  // (-72, 0, 8).
  out.push_back({bone + "L", left, swing});
  out.push_back({bone + "R", {left.x, -left.y, -left.z}, {swing.x, -swing.y, -swing.z}});
}

// Each pose pairs bone offsets with a function that reads the animator's values and returns the
// pose's weight. Since the offsets add up, changing the seated pose shifts all the others too.
void AddPoses(engine::GameObject& rider) {
  auto* animator = rider.AddComponent<Animator>();
  // Seated: thighs forward along the tank, shins down to the pegs, back bent
  // over the bars, arms forward. The base every other pose adds to.
  AnimPose seated{"Seated", {}, "Hips", {0, 0, 0}, 0};
  // The pitches nearly cancel along the back: 14 + 12 - 12 - 10 = 4, so the rider looks ahead
  // although the body is bent forward.
  seated.bones = {{"Spine", {14, 0, 0}, {}}, {"Chest", {12, 0, 0}, {}}, {"Neck", {-12, 0, 0}, {}},
                  {"Head", {-10, 0, 0}, {}}};
  // Thigh, shin and foot add up to -72 + 82 - 10 = 0, which keeps the soles level on the pegs.
  Both(seated.bones, "Thigh", {-72, 0, -8});
  Both(seated.bones, "Shin", {82, 0, 0});
  Both(seated.bones, "Foot", {-10, 0, 0});
  Both(seated.bones, "UpperArm", {-55, 0, -12});
  Both(seated.bones, "LowerArm", {-25, 0, 0});
  animator->AddPose(seated, [](const Animator&) { return 1.0f; }, 0.0f);
  // Leaning into a turn: the body hangs to the inside, the head stays level
  // and the shoulders turn with the bars.
  for (int dir : {1, -1}) {
    const float d = static_cast<float>(dir);
    AnimPose lean{dir > 0 ? "LeanRight" : "LeanLeft", {}, "Hips", {0.06f * d, -0.02f, 0}, 0};
    lean.bones = {{"Spine", {0, 6 * d, -10 * d}, {}}, {"Chest", {4, 8 * d, -10 * d}, {}}, {"Head", {0, 6 * d, 14 * d}, {}},
                  {dir > 0 ? "ThighR" : "ThighL", {0, 0, 14 * d}, {}}};
    // The sign picks the side: a "right" of 0.5 weighs LeanRight at 0.5 and LeanLeft at -0.5. The
    // lambda copies d, as the loop's variable is gone by the time the animator asks for later
    // weights.
    animator->AddPose(lean, [d](const Animator& a) { return a.GetFloat("right") * d; }, 0.15f);
  }
  // Standing on the pegs in a wheelie: hips up off the seat and back, legs
  // straighter, the chest over the bars.
  AnimPose stand{"Wheelie", {}, "Hips", {0, 0.2f, -0.06f}, 0};
  stand.bones = {{"Spine", {12, 0, 0}, {}}, {"Chest", {8, 0, 0}, {}}, {"Head", {-14, 0, 0}, {}}};
  // At full weight the thigh goes from -72 to -38 and the shin from 82 to 44, which straightens
  // the leg to match the raised hips.
  Both(stand.bones, "Thigh", {34, 0, 0});
  Both(stand.bones, "Shin", {-38, 0, 0});
  animator->AddPose(
      stand, [](const Animator& a) { return a.GetBool("grounded") ? a.GetFloat("wheelie") : 0.0f; }, 0.3f);
  // Near a stop the left foot comes off the peg to the ground.
  AnimPose footDown{"FootDown", {}, "", {}, 0};
  // Added to the seated pose, the left leg comes to -20 at the thigh, 20 at the shin and 0 at the
  // foot: nearly straight, with the sole still level.
  footDown.bones = {{"ThighL", {52, 0, -14}, {}}, {"ShinL", {-62, 0, 0}, {}}, {"FootL", {10, 0, 0}, {}}};
  // The weight is 1 up to a speed of 2, 0.5 at 4 and 0 from 6 on. The absolute value makes rolling
  // backwards count the same, and in the air the foot stays up.
  animator->AddPose(
      footDown,
      [](const Animator& a) { return a.GetBool("grounded") ? 1.0f - engine::Clamp01((std::fabs(a.GetFloat("speed")) - 2.0f) / 4.0f) : 0.0f; },
      0.4f);
  // At rest the rider looks about and breathes.
  AnimPose idle{"Idle", {}, "", {}, 4.0f};
  // The fixed offsets are zero and only the swings are set, so this pose adds motion without
  // changing the posture.
  idle.bones = {{"Head", {0, 0, 0}, {4, 30, 0}}, {"Chest", {0, 0, 0}, {2, 0, 0}}, {"Neck", {0, 0, 0}, {0, 10, 0}}};
  animator->AddPose(
      idle, [](const Animator& a) { return a.GetBool("grounded") && std::fabs(a.GetFloat("speed")) < 1.0f ? 1.0f : 0.0f; },
      0.8f);
  // Hand and foot chains.
  using engine::IKGoal;
  // Chains are listed from the root joint to the end one, and use the same bones that the poses
  // turn.
  animator->SetIKChain(IKGoal::LeftHand, &Bone(rider, "UpperArmL"), &Bone(rider, "LowerArmL"), &Bone(rider, "HandL"));
  animator->SetIKChain(IKGoal::RightHand, &Bone(rider, "UpperArmR"), &Bone(rider, "LowerArmR"), &Bone(rider, "HandR"));
  animator->SetIKChain(IKGoal::LeftFoot, &Bone(rider, "ThighL"), &Bone(rider, "ShinL"), &Bone(rider, "FootL"));
  animator->SetIKChain(IKGoal::RightFoot, &Bone(rider, "ThighR"), &Bone(rider, "ShinR"), &Bone(rider, "FootR"));
}

}  // namespace

void RiderModel::Rig(engine::GameObject& rider) {
  AddPoses(rider);
  AddRagdoll(rider);
  auto* crash = ModelKit::Marker(rider, "CrashSound", {0, 1.0f, 0})->AddComponent<engine::AudioSource>();
  crash->SetClip(SoundBank::Shared().Get("LowCrash"));
  crash->SetPlayOnAwake(false);
  crash->SetSpatialBlend(1.0f);
  // This source hangs from the head so that the cry follows it in a fall. It gets no clip here:
  // MountOn hands the list of cries to BikeAnimation.
  auto* pain = ModelKit::Marker(Bone(rider, "Head").gameObject(), "PainAudio", {0, 0.1f, 0})->AddComponent<engine::AudioSource>();
  pain->SetPlayOnAwake(false);
  pain->SetSpatialBlend(1.0f);
}

engine::GameObject* RiderModel::BuildRigged(engine::World& world) {
  engine::GameObject* rider = Build(world);
  Rig(*rider);
  return rider;
}

// Offset from the seat point to the rider's root, which is at the feet. With the hips 0.95 above
// the root, -0.9 puts them 0.05 above the seat point and 0.05 behind it.
Vec3 RiderModel::SeatOffset() { return {0, -0.9f, -0.05f}; }

std::vector<engine::AudioClipPtr> RiderModel::PainClips() { return SoundBank::Shared().PainCries(); }

namespace {
// Unlike Bone, this returns null when nothing matches, for the bike parts that a model may lack.
// The root itself is tested too.
engine::Transform* FindDeep(engine::Transform& root, const std::string& name) {
  if (root.gameObject().Name() == name) return &root;
  for (int i = 0; i < root.ChildCount(); ++i)
    if (engine::Transform* t = FindDeep(*root.GetChild(i), name)) return t;
  return nullptr;
}
}  // namespace

// Creates a new rider on each call, so call it once per bike. The rider hangs from MainBody to
// pitch with it in a wheelie, or from the bike's root if there is no such part.
BikeAnimation* RiderModel::MountOn(engine::GameObject& bike, BikeControl& control) {
  engine::World& world = bike.world();
  engine::Transform& bt = bike.transform();
  engine::Transform* mainBody = control.BikeSettings.MainBody ? control.BikeSettings.MainBody : FindDeep(bt, "MainBody");
  if (!mainBody) mainBody = &bt;
  engine::GameObject* rider = BuildRigged(world);
  rider->SetName("Rider");
  engine::Transform* seat = FindDeep(bt, "RiderSeat");
  // Without a RiderSeat the seat is taken as 0.9 up and 0.2 back in the bike's space.
  const Vec3 seatAt = seat ? seat->Position() : bt.TransformPoint({0, 0.9f, -0.2f});
  rider->transform().SetParent(mainBody, false);
  // Sets the world position after parenting, so the rider lines up with the bike even if MainBody
  // has an offset of its own. The offset is turned by the bike's rotation to hold on a slope.
  rider->transform().SetPositionAndRotation(seatAt + bt.Rotation() * SeatOffset(), bt.Rotation());

  auto* anim = bike.AddComponent<BikeAnimation>();
  anim->SelfBike = &bt;
  anim->Player = &rider->transform();
  anim->Pelvis = rider->transform().Find("Hips");
  anim->IKActive = true;
  // These stay null if the bike has no point of that name.
  anim->IKPoints.LeftHand = FindDeep(bt, "HandleLeft");
  anim->IKPoints.RightHand = FindDeep(bt, "HandleRight");
  anim->IKPoints.LeftFoot = FindDeep(bt, "FootLeft");
  anim->IKPoints.RightFoot = FindDeep(bt, "FootRight");
  anim->CrashSound = FindDeep(rider->transform(), "CrashSound")->gameObject().GetComponent<engine::AudioSource>();
  anim->PainAudioSource = FindDeep(rider->transform(), "PainAudio")->gameObject().GetComponent<engine::AudioSource>();
  anim->PainSources = PainClips();
  control.SelfBikeAnimation = anim;
  // Handlers go only where there is a body. The forearms have none, as their shapes belong to the
  // upper arms.
  for (engine::RigidBody* rb : rider->GetComponentsInChildren<engine::RigidBody>(true))
    rb->gameObject().AddComponent<PlayerCollisionHandler>()->SelfBikeAnimation = anim;
  if (engine::Transform* trigger = FindDeep(bt, "CrashTrigger")) {
    auto* crash = trigger->gameObject().AddComponent<CrashCollisionHandler>();
    crash->SelfBikeControl = &control;
    crash->SelfBikeAnimation = anim;
  }
  // Added only if absent, as the bike may already carry one.
  if (!bike.GetComponent<WaterCollisionHandler>()) bike.AddComponent<WaterCollisionHandler>();
  // The first-person view from the rider's eyes rides in the helmet, so in a
  // crash the camera tumbles with the rider instead of staying on the seat.
  if (engine::Transform* eyes = FindDeep(bt, "CameraRider"))
    if (engine::Transform* head = FindDeep(rider->transform(), "Head")) {
      eyes->SetParent(head);
      // The view takes the bike's rotation so that it starts facing forward. At 0.1 ahead of the
      // head's pivot it sits just behind the visor, whose inner face is at 0.12.
      eyes->SetPositionAndRotation(head->TransformPoint({0, 0.12f, 0.1f}), bt.Rotation());
    }
  return anim;
}

}  // namespace content
