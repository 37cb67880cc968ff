/*
 * Links a collider component to its backend record, state_. Setters store the value first and then
 * flag the record, so the backend can pick the change up later; without a record the stored value
 * simply waits. Switching the trigger flag is the exception and re-registers the collider at once.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine {

using physics_detail::FromBt;

Collider::~Collider() { joined_.Leave(); }

void Collider::OnEnable() { system_ = JoinPhysics(*this, joined_); }

void Collider::OnDisable() { joined_.Leave(); }

void Collider::ShapeChanged() {
  if (state_) {
    state_->dirty = true;
    system_->Backend().MarkStructureDirty();
  }
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  if (state_) {
    // A different kind of object: leave and rejoin, with exit events.
    PhysicsSystem* s = system_;
    // The flag changes between removal and re-adding, so the collider leaves as its old kind and
    // enters as the new one.
    s->Backend().RemoveCollider(*this);
    isTrigger_ = trigger;
    s->Backend().AddCollider(*this);
    return;
  }
  isTrigger_ = trigger;
}

void Collider::SetFriction(float friction) {
  friction_ = friction < 0 ? 0 : friction;
  ShapeChanged();
}

void Collider::SetBounce(float bounce) {
  bounce_ = Clamp01(bounce);
  ShapeChanged();
}

void Collider::SetCenter(const Vec3& center) {
  center_ = center;
  ShapeChanged();
}

RigidBody* Collider::AttachedRigidBody() const {
  return state_ && state_->body ? state_->body->owner : nullptr;
}

Bounds Collider::WorldBounds() const {
  Bounds b;
  if (!state_) return b;
  btVector3 lo, hi;
  if (state_->object && state_->inWorld) {
    state_->object->getCollisionShape()->getAabb(state_->object->getWorldTransform(), lo, hi);
  } else if (state_->body && state_->childIndex >= 0 && state_->shape) {
    // A shape inside a compound has no world transform of its own: body pose times child offset
    // gives it.
    const btTransform& t = state_->body->body->getWorldTransform();
    state_->shape->getAabb(t * state_->body->compound->getChildTransform(state_->childIndex), lo, hi);
  } else {
    return b;
  }
  b.Encapsulate(FromBt(lo));
  b.Encapsulate(FromBt(hi));
  return b;
}

}  // namespace engine
