/*
 * Switches a figure's bones between carried (kinematic) and simulated, and keeps simulated bones
 * from passing through fixed geometry. Collect fills the body list and two arrays parallel to it,
 * last position and clearance, so the same index means the same bone in all three. SetActive seeds
 * those arrays before simulation starts. From then on FixedUpdate first corrects bones that
 * crossed a surface, then measures the corrected speeds to decide whether the whole figure may
 * sleep.
 */
#include "engine/anim/Ragdoll.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"

namespace engine {

void Ragdoll::Awake() {
  if (!collected_) Collect();
}

// Bodies, last positions and clearances must stay the same length, so they are rebuilt together
// here. SetActive calls this itself if Awake has not run yet.
void Ragdoll::Collect() {
  bodies_ = gameObject().GetComponentsInChildren<RigidBody>(true);
  colliders_ = gameObject().GetComponentsInChildren<Collider>(true);
  // Triggers are dropped from the list, so SetActive never turns them on or off.
  std::erase_if(colliders_, [](Collider* c) { return c->IsTrigger(); });
  lastPositions_.assign(bodies_.size(), Vec3::Zero());
  radii_.assign(bodies_.size(), 0.05f);
  collected_ = true;
  // The mask is derived only while it still holds kAllLayers; a value set earlier by the caller is
  // kept. The first body's layer stands for the whole figure and is itself removed, so bones do
  // not count each other as surfaces.
  if (solidLayers == kAllLayers && !bodies_.empty()) {
    const int layer = bodies_.front()->gameObject().Layer();
    if (PhysicsSystem* physics = world().GetSystem<PhysicsSystem>())
      solidLayers = physics->CollisionMask(layer) & ~Layers::Bit(layer);
    else
      solidLayers = ~Layers::Bit(layer);
  }
}

void Ragdoll::SetActive(bool active, const RigidBody* carrier) {
  if (!collected_) Collect();
  active_ = active;
  stillSeconds_ = 0.0f;
  for (Collider* c : colliders_) c->SetEnabled(active);
  for (size_t i = 0; i < bodies_.size(); ++i) {
    RigidBody* rb = bodies_[i];
    rb->SetMaxDepenetrationVelocity(1.0f);
    rb->SetKinematic(!active);
    if (!active) continue;
    const Vec3 at = rb->transform().Position();
    // Without this reset the first sweep would start from wherever the bone was last recorded and
    // could hit surfaces it never crossed.
    lastPositions_[i] = at;
    // The thinnest extent of the bone's own shape keeps it that far off a surface.
    if (Collider* own = rb->GetComponent<Collider>(); own && !own->IsTrigger()) {
      const ColliderShape shape = own->Shape();
      const Vec3 half = shape.kind == ColliderShape::Kind::Box ? shape.halfExtents : Vec3::One() * shape.radius;
      const float thin = std::min({half.x, half.y, half.z});
      // Half extents of 0.05, 0.2 and 0.08 give a clearance of 0.05. A value outside 0.01 to 1 is
      // ignored and the earlier clearance stays.
      if (thin > 0.01f && thin < 1.0f) radii_[i] = thin;
    }
    rb->SetVelocity(carrier ? carrier->GetPointVelocity(at) : Vec3::Zero());
    rb->SetAngularVelocity(carrier ? carrier->AngularVelocity() : Vec3::Zero());
    rb->WakeUp();
  }
}

// Compares squares to avoid a root. With no bodies the answer is true.
bool Ragdoll::IsResting(float speed) const {
  for (const RigidBody* rb : bodies_)
    if (!rb->IsSleeping() && rb->Velocity().LengthSquared() > speed * speed) return false;
  return true;
}

void Ragdoll::FixedUpdate() {
  if (!active_) return;
  KeepOnNearSide();
  bool still = true;
  for (const RigidBody* rb : bodies_)
    if (!rb->IsSleeping() && (rb->Velocity().LengthSquared() > 0.2f * 0.2f || rb->AngularVelocity().LengthSquared() > 90.0f * 90.0f))
      still = false;
  // One awake body above either limit sets the count back to zero. At a step of 0.02 s it takes 50
  // still steps to reach sleep; the count then keeps running, so a body woken but still slow is
  // put back to sleep on the next step.
  stillSeconds_ = still ? stillSeconds_ + time().fixedDeltaTime : 0.0f;
  if (stillSeconds_ >= 1.0f)
    for (RigidBody* rb : bodies_)
      if (!rb->IsSleeping()) rb->Sleep();
}

void Ragdoll::KeepOnNearSide() {
  PhysicsSystem* physics = world().GetSystem<PhysicsSystem>();
  if (!physics) return;
  for (size_t i = 0; i < bodies_.size(); ++i) {
    RigidBody* rb = bodies_[i];
    const Vec3 now = rb->Position();
    const Vec3 path = now - lastPositions_[i];
    const float length = path.Length();
    RaycastHit hit;
    // Only fixed geometry: a moving body's own contacts take care of themselves.
    if (length > 1e-4f && physics->Raycast(lastPositions_[i], path, hit, length, solidLayers, QueryTriggers::Ignore) &&
        hit.rigidBody == nullptr) {
      // On a floor at height 0 with clearance 0.05 the bone goes to height 0.05. A velocity of (3,
      // -10, 0) has -10 along the normal, and removing that leaves (3, 0, 0), so sliding survives.
      const Vec3 back = hit.point + hit.normal * radii_[i];
      rb->SetPosition(back);
      const Vec3 v = rb->Velocity();
      const float into = Vec3::Dot(v, hit.normal);
      if (into < 0) rb->SetVelocity(v - hit.normal * into);
      // The next sweep must start from the corrected place; starting from the far side would miss
      // the surface.
      lastPositions_[i] = back;
    } else {
      lastPositions_[i] = now;
    }
  }
}

}  // namespace engine
