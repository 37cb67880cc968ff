/*
 * Puts an engine-facing front on the Bullet world it owns: components enter and leave through
 * Enlist and Delist, stepping and animation are passed on, and queries go through once their
 * trigger choice is resolved to a yes or no. Gravity, the layer matrix and the solver default live
 * in the backend and are read and written there. Layer edits must keep the matrix symmetric,
 * because CollisionMask reads a single row.
 */
#include "engine/physics/PhysicsSystem.h"

#include "engine/core/Log.h"
#include "engine/core/StateHash.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine {

using physics_detail::BulletWorld;
using physics_detail::ToBt;

// Constructor and destructor are defined here because the header only forward-declares
// BulletWorld, and unique_ptr needs the complete type to delete it.
PhysicsSystem::PhysicsSystem() : backend_(std::make_unique<BulletWorld>()) {}
PhysicsSystem::~PhysicsSystem() = default;

// Membership calls these overloads when a component joins or leaves; the component's type picks
// the matching backend list. The membership argument serves only to select the overload.
void PhysicsSystem::Enlist(RigidBody& body, PhysicsMembership<RigidBody>&) { backend_->AddBody(body); }
void PhysicsSystem::Delist(RigidBody& body, PhysicsMembership<RigidBody>&) { backend_->RemoveBody(body); }
void PhysicsSystem::Enlist(Collider& collider, PhysicsMembership<Collider>&) { backend_->AddCollider(collider); }
void PhysicsSystem::Delist(Collider& collider, PhysicsMembership<Collider>&) { backend_->RemoveCollider(collider); }
void PhysicsSystem::Enlist(WheelCollider& wheel, PhysicsMembership<WheelCollider>&) { backend_->AddWheel(wheel); }
void PhysicsSystem::Delist(WheelCollider& wheel, PhysicsMembership<WheelCollider>&) { backend_->RemoveWheel(wheel); }
void PhysicsSystem::Enlist(Joint& joint, PhysicsMembership<Joint>&) { backend_->AddJoint(joint); }
void PhysicsSystem::Delist(Joint& joint, PhysicsMembership<Joint>&) { backend_->RemoveJoint(joint); }

// The options struct has no fields, so nothing from it reaches the new system.
PhysicsSystem& PhysicsSystem::Install(World& world, const Options&) {
  return world.InstallSystem<PhysicsSystem>([] { return std::make_unique<PhysicsSystem>(); });
}

PhysicsSystem* physics_detail::SystemFor(World& world) {
  PhysicsSystem* s = world.GetSystem<PhysicsSystem>();
  if (!s) {
    static bool told = false;
    if (!told) Log::Error("no physics system in this world; physics components do nothing");
    told = true;
  }
  return s;
}

void PhysicsSystem::HashState(const World& world, StateHasher& h) const {
  // Through the bodies' public state only, so the hash means the same
  // whatever the backend keeps inside.
  const std::vector<RigidBody*> bodies = world.FindObjectsOfType<RigidBody>(true);
  // The count goes in first, then five values per body in the order found. Changing the fields or
  // their order changes the hash of an identical state.
  h.Add(static_cast<uint64_t>(bodies.size()));
  for (const RigidBody* body : bodies) {
    h.Add(body->Position());
    h.Add(body->Rotation());
    h.Add(body->Velocity());
    h.Add(body->AngularVelocity());
    h.Add(body->IsSleeping());
  }
}

void PhysicsSystem::FixedStep(World& world, float stepSeconds) { backend_->Step(world, stepSeconds); }
void PhysicsSystem::Animate(World& world) { backend_->Interpolate(world); }

Vec3 PhysicsSystem::Gravity() const { return backend_->gravity; }
void PhysicsSystem::SetGravity(const Vec3& g) {
  backend_->SetGravity(g);
}
// Values below 1 become 1, so the default never asks for zero iterations.
void PhysicsSystem::SetDefaultSolverIterations(int n) { backend_->defaultSolverIterations = n < 1 ? 1 : n; }

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
  // Must come before the shifts and indexing below: shifting a 32-bit value by 32 or more, or by a
  // negative count, is undefined.
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("IgnoreLayerCollision: layer out of range (" + std::to_string(a) + ", " + std::to_string(b) + ")");
    return;
  }
  auto& m = backend_->matrix;
  if (ignore) {
    // Both rows change so that the matrix stays symmetric. For layers 3 and 5, bit 5 of row 3 and
    // bit 3 of row 5 are cleared; the other branch sets the same two bits.
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  } else {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  }
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const { return !backend_->LayersTouch(a, b); }

LayerMask PhysicsSystem::CollisionMask(int layer) const {
  // A layer outside 0 to 31 gets an empty mask, meaning it touches nothing.
  return layer >= 0 && layer < 32 ? backend_->matrix[static_cast<size_t>(layer)] : 0u;
}

bool PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                            LayerMask mask, QueryTriggers triggers) const {
  // HitTriggers turns UseDefault into the system-wide setting here, so the backend sees a plain
  // bool and a later change of the setting affects only later queries.
  return backend_->Raycast(origin, direction, maxDistance, mask, HitTriggers(triggers), hit);
}

bool PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                            QueryTriggers triggers) const {
  RaycastHit hit;
  // Runs the full query and drops the hit details, so both overloads agree on what counts as a
  // hit.
  return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                  LayerMask mask, QueryTriggers triggers) const {
  return backend_->RaycastAll(origin, direction, maxDistance, mask, HitTriggers(triggers));
}

bool PhysicsSystem::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                               float maxDistance, LayerMask mask, QueryTriggers triggers) const {
  return backend_->SphereCast(origin, radius, direction, maxDistance, mask, HitTriggers(triggers), hit);
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                                    QueryTriggers triggers) const {
  // Written as a negated comparison so that NaN is rejected along with zero and negative radii.
  if (!(radius > 0)) return {};
  btSphereShape sphere(radius);
  return backend_->Overlap(sphere, ToBt(center, Quat::Identity()), mask, HitTriggers(triggers));
}

std::vector<Collider*> PhysicsSystem::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                                 LayerMask mask, QueryTriggers triggers) const {
  // btBoxShape also takes half-extents, so no scaling is needed: (1, 1, 1) tests a box 2 units
  // wide.
  btBoxShape box(ToBt(halfExtents));
  return backend_->Overlap(box, ToBt(center, rotation), mask, HitTriggers(triggers));
}

const PhysicsSystem::Stats& PhysicsSystem::stats() const {
  // stats_ is mutable so this const call can refresh it. The returned reference points at that one
  // shared struct, so copy it to compare two moments.
  Stats& s = stats_;
  s.bodies = backend_->BodyCount();
  s.staticColliders = backend_->StaticCount();
  s.touchingPairs = backend_->PairCount();
  s.steps = backend_->steps;
  return s;
}

}  // namespace engine
