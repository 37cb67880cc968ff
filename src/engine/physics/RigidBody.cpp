/*
 * Gives game code one interface to a rigid body whether or not it is in the physics world. With a
 * backend record (state_), calls act on the Bullet body or on the simulated pose in the record.
 * Without one, poses go straight to the transform, velocities and sleep wait in pending fields,
 * and forces are dropped. Kinematic bodies ignore velocity, sleep and force calls. Angles are in
 * degrees on this side and radians in Bullet, so each crossing converts.
 */
#include "engine/physics/RigidBody.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

RigidBody::~RigidBody() { joined_.Leave(); }

void RigidBody::OnEnable() { system_ = JoinPhysics(*this, joined_); }

void RigidBody::OnDisable() { joined_.Leave(); }

void RigidBody::SetMass(float kg) {
  const float old = mass_;
  // Keeps the mass positive, since Bullet treats zero mass as immovable: SetMass(0) stores 0.0001.
  // NaN fails the comparison and ends there too. The backend also receives the previous mass.
  mass_ = kg > 1e-4f ? kg : 1e-4f;
  if (state_) system_->Backend().SetMass(*state_, old);
}

void RigidBody::SetUseGravity(bool on) {
  useGravity_ = on;
  if (state_) system_->Backend().ApplyBodySettings(*state_);
}

void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (!state_) return;
  // Start a kinematic body's motion from where it is now.
  state_->body->setInterpolationWorldTransform(state_->body->getWorldTransform());
  system_->Backend().ApplyBodySettings(*state_);
}

void RigidBody::SetDetectCollisions(bool on) {
  if (on == detectCollisions_) return;
  detectCollisions_ = on;
  if (!state_) return;
  state_->body->activate(true);
  system_->Backend().UpdateMembership(*state_);
}

void RigidBody::SetConstraints(unsigned constraints) {
  // Bits outside kFreezeAll are dropped before storing.
  constraints_ = constraints & kFreezeAll;
  if (state_) system_->Backend().ApplyBodySettings(*state_);
}

void RigidBody::SetReleaseOnContact(std::function<bool(const Collider& other)> release) {
  releaseOnContact_ = std::move(release);
  if (state_) system_->Backend().ApplyBodySettings(*state_);
}

// The record's value is the one in use, which may differ from centerOfMass_ when no custom centre
// was set.
Vec3 RigidBody::CenterOfMass() const { return state_ ? state_->com : centerOfMass_; }

void RigidBody::SetCenterOfMass(const Vec3& local) {
  customCenterOfMass_ = true;
  centerOfMass_ = local;
  if (state_) system_->Backend().SetCenterOfMass(*state_, local);
}

void RigidBody::ResetCenterOfMass() {
  customCenterOfMass_ = false;
  if (state_) {
    // The centre is not worked out here; the record is only flagged, so CenterOfMass() can return
    // the old value until the backend handles the flag.
    state_->dirty = true;
    system_->Backend().MarkStructureDirty();
  }
}

Vec3 RigidBody::WorldCenterOfMass() const {
  if (state_) return FromBt(state_->body->getCenterOfMassPosition());
  return transform().TransformPoint(centerOfMass_);
}

Vec3 RigidBody::Position() const {
  if (!state_) return transform().Position();
  return state_->curPos;
}

Quat RigidBody::Rotation() const {
  if (!state_) return transform().Rotation();
  return state_->curRot;
}

void RigidBody::SetPosition(const Vec3& p) {
  if (!state_) {
    transform().SetPosition(p);
    return;
  }
  // Teleport takes a whole pose, so the current simulated rotation is passed along unchanged.
  system_->Backend().Teleport(*state_, p, state_->curRot);
  // An interpolating body's transform is left to the Animate pass, which writes blended poses.
  // Otherwise it is set now, and writtenPos records what the transform reports back rather than p
  // itself.
  if (!interpolate_) {
    transform().SetPosition(p);
    state_->writtenPos = transform().Position();
  }
}

void RigidBody::SetRotation(const Quat& q) {
  if (!state_) {
    transform().SetRotation(q);
    return;
  }
  system_->Backend().Teleport(*state_, state_->curPos, Quat::Normalize(q));
  if (!interpolate_) {
    transform().SetRotation(q);
    state_->writtenRot = transform().Rotation();
  }
}

void RigidBody::MovePosition(const Vec3& p) {
  if (!state_) {
    transform().SetPosition(p);
    return;
  }
  // Only a request is stored, so Position() does not change yet, and a second call before it is
  // used replaces the first.
  state_->hasMovePos = true;
  state_->movePos = p;
}

void RigidBody::MoveRotation(const Quat& q) {
  if (!state_) {
    transform().SetRotation(q);
    return;
  }
  state_->hasMoveRot = true;
  state_->moveRot = Quat::Normalize(q);
}

Vec3 RigidBody::Velocity() const {
  if (!state_) return hasPendingVelocity_ ? pendingVelocity_ : Vec3{};
  // A kinematic body reports the velocity kept in its record, not the Bullet body's own.
  if (kinematic_) return state_->preVelocity;
  return FromBt(state_->body->getLinearVelocity());
}

void RigidBody::SetVelocity(const Vec3& v) {
  if (!state_) {
    hasPendingVelocity_ = true;
    pendingVelocity_ = v;
    return;
  }
  if (kinematic_) return;
  state_->body->setLinearVelocity(ToBt(v));
  // Setting zero does not wake a sleeping body; any other velocity must, or Bullet would leave the
  // body where it rests.
  if (v.LengthSquared() > 0) state_->body->activate(true);
}

Vec3 RigidBody::AngularVelocity() const {
  if (!state_) return hasPendingAngular_ ? pendingAngular_ : Vec3{};
  return FromBt(state_->body->getAngularVelocity()) * kRad2Deg;
}

void RigidBody::SetAngularVelocity(const Vec3& degPerSecond) {
  if (!state_) {
    hasPendingAngular_ = true;
    pendingAngular_ = degPerSecond;
    return;
  }
  if (kinematic_) return;
  // Bullet works in radians per second: 180 degrees per second is passed as about 3.1416.
  state_->body->setAngularVelocity(ToBt(degPerSecond * kDeg2Rad));
  if (degPerSecond.LengthSquared() > 0) state_->body->activate(true);
}

Vec3 RigidBody::GetPointVelocity(const Vec3& worldPoint) const {
  if (!state_) return {};
  if (kinematic_) return state_->preVelocity;
  const btRigidBody& b = *state_->body;
  // Bullet expects the offset from the centre of mass in world axes and returns linear velocity
  // plus angular velocity cross offset. At the centre itself the offset is zero and only the
  // linear part remains.
  return FromBt(b.getVelocityInLocalPoint(ToBt(worldPoint) - b.getCenterOfMassPosition()));
}

bool RigidBody::IsSleeping() const {
  if (!state_) return pendingSleep_;
  // A body that Bullet merely marks as wanting to deactivate still counts as awake.
  return state_->body->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::Sleep() {
  if (!state_) {
    pendingSleep_ = true;
    return;
  }
  if (kinematic_) return;
  // Velocities are cleared first so that the body does not resume its old motion when woken.
  state_->body->setLinearVelocity(btVector3(0, 0, 0));
  state_->body->setAngularVelocity(btVector3(0, 0, 0));
  state_->body->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  // Cleared even without a record, so a Sleep() made before joining is cancelled.
  pendingSleep_ = false;
  if (state_ && !kinematic_) state_->body->activate(true);
}

// ---- forces -------------------------------------------------------------------

namespace {

// Impulse (N·s) for a force given in `mode` over one step of `dt`.
Vec3 ToImpulse(const Vec3& f, ForceMode mode, float mass, float dt) {
  // With mass 2, dt 0.02 and f of length 10: Force gives 0.2, Acceleration 0.4, Impulse 10 and
  // VelocityChange 20.
  switch (mode) {
    case ForceMode::Force: return f * dt;
    case ForceMode::Acceleration: return f * (mass * dt);
    case ForceMode::Impulse: return f;
    case ForceMode::VelocityChange: return f * mass;
  }
  return f;
}

}  // namespace

void RigidBody::AddForce(const Vec3& force, ForceMode mode) {
  // The zero check comes before activate(), so adding an empty force each step does not keep a
  // body awake.
  if (!state_ || kinematic_ || force.LengthSquared() == 0) return;
  btRigidBody& b = *state_->body;
  b.activate(true);
  // Force and Acceleration add to Bullet's force total, which the step turns into velocity. The
  // other two modes change velocity at once and do not use dt, hence the 0 passed for it.
  if (mode == ForceMode::Force) b.applyCentralForce(ToBt(force));
  else if (mode == ForceMode::Acceleration) b.applyCentralForce(ToBt(force * mass_));
  else b.applyCentralImpulse(ToBt(ToImpulse(force, mode, mass_, 0)));
}

void RigidBody::AddRelativeForce(const Vec3& localForce, ForceMode mode) {
  AddForce(Rotation() * localForce, mode);
}

void RigidBody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  if (!state_ || kinematic_ || force.LengthSquared() == 0) return;
  btRigidBody& b = *state_->body;
  b.activate(true);
  // An offset from the centre of mass, not from the object's origin, is what produces the right
  // spin.
  const btVector3 rel = ToBt(worldPoint) - b.getCenterOfMassPosition();
  if (mode == ForceMode::Force) b.applyForce(ToBt(force), rel);
  else if (mode == ForceMode::Acceleration) b.applyForce(ToBt(force * mass_), rel);
  else b.applyImpulse(ToBt(ToImpulse(force, mode, mass_, 0)), rel);
}

void RigidBody::AddTorque(const Vec3& torque, ForceMode mode) {
  if (!state_ || kinematic_ || torque.LengthSquared() == 0) return;
  btRigidBody& b = *state_->body;
  b.activate(true);
  switch (mode) {
    case ForceMode::Force: b.applyTorque(ToBt(torque)); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(ToBt(torque)); break;
    case ForceMode::Acceleration: {
      // deg/s² through the inertia: torque = I * alpha
      const btMatrix3x3 inertia = b.getInvInertiaTensorWorld().inverse();
      b.applyTorque(inertia * ToBt(torque * kDeg2Rad));
      break;
    }
    case ForceMode::VelocityChange: {
      const btMatrix3x3 inertia = b.getInvInertiaTensorWorld().inverse();
      // Impulse is inertia times change in spin: with inertia 2 about the axis, 90 degrees per
      // second (1.5708 rad/s) needs 3.1416.
      b.applyTorqueImpulse(inertia * ToBt(torque * kDeg2Rad));
      break;
    }
  }
}

void RigidBody::AddRelativeTorque(const Vec3& localTorque, ForceMode mode) {
  AddTorque(Rotation() * localTorque, mode);
}

void RigidBody::AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!state_ || kinematic_) return;
  // Lowering the centre tilts the push upwards for bodies beside the blast.
  const Vec3 centre = position - Vec3::Up() * upwardsModifier;
  const Vec3 com = WorldCenterOfMass();
  const Vec3 d = com - centre;
  const float dist = d.Length();
  // A radius of zero or less means unlimited reach at full strength.
  if (radius > 0 && dist > radius) return;
  // Linear falloff: force 100, radius 10 and distance 4 give 0.6, so 60 is applied. At the rim it
  // reaches 0 and AddForce ignores it.
  const float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
  // Almost at the centre there is no usable direction, and dividing by the distance could yield
  // NaN, so the push goes straight up.
  const Vec3 dir = dist > 1e-5f ? d / dist : Vec3::Up();
  AddForce(dir * (force * falloff), mode);
}

}  // namespace engine
