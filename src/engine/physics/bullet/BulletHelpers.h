// Private to the physics module: small helpers the Bullet-side files share.
#pragma once

#include "engine/physics/RigidBody.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine::physics_detail {

inline const ObjectTag* TagOf(const btCollisionObject* o) {
  return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

inline bool IsDynamic(const BodyState* b) { return b && !b->owner->IsKinematic(); }

// The pose of the body's object (Bullet holds the centre of mass).
inline Vec3 ObjectPosOf(const BodyState& s) {
  const btTransform& t = s.body->getWorldTransform();
  const Quat r = FromBt(t.getRotation());
  return FromBt(t.getOrigin()) - r * s.com;
}
inline Quat ObjectRotOf(const BodyState& s) { return FromBt(s.body->getWorldTransform().getRotation()); }

}  // namespace engine::physics_detail
