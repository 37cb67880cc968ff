// RigidBody: makes its object (and the colliders on it and below it, down to
// the next RigidBody) one simulated body. The physics system moves the object
// every fixed step; code that moves the object's transform itself teleports a
// dynamic body (its velocity kept) or, for a kinematic body, gives it a target
// it reaches by the next step (so it still pushes and reports contacts).
// MovePosition/MoveRotation do the same explicitly.
//
// Units: metres, kilograms, seconds, newtons; angular velocities in degrees
// per second (as every angle in the engine). Rotation constraints act about
// the body's own axes (freezing Z keeps a bike from rolling whichever way it
// heads); position constraints act along world axes.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

class PhysicsSystem;
namespace physics_detail {
class BulletWorld;
struct BodyState;
}

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Bit set of frozen axes.
enum RigidBodyConstraints : unsigned {
  kConstraintsNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class RigidBody : public Component {
 public:
  RigidBody() = default;
  ~RigidBody() override;

  // ---- settings ----
  float Mass() const { return mass_; }
  void SetMass(float kg);
  // Linear and angular drag: velocity shrinks by 1 / (1 + drag * dt) per step.
  float Drag() const { return drag_; }
  void SetDrag(float drag) { drag_ = drag < 0 ? 0 : drag; }
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag) { angularDrag_ = drag < 0 ? 0 : drag; }
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  bool IsKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  // Drawn poses between steps are interpolated from the last two steps. A
  // transform game code writes (every frame, or once as a teleport) is taken
  // as the body's pose at once: the drawing goes on from there and the
  // simulated body makes the same move at the next step. A kinematic body
  // not moved by MovePosition/MoveRotation is drawn where its transform is.
  bool Interpolate() const { return interpolate_; }
  void SetInterpolate(bool on) { interpolate_ = on; }
  // Off: the body touches nothing. A kinematic body with collisions off is
  // out of the world altogether (queries do not see it; it costs nothing).
  bool DetectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool on);
  unsigned Constraints() const { return constraints_; }
  void SetConstraints(unsigned constraints);
  // A frozen body a touch sets free (a prop standing until it is hit): while
  // the body has constraints, a contact with a collider `release` accepts
  // lifts them all and wakes the body inside the step that found the
  // contact, before it is solved, so the body is met as the light body it is
  // and not as a wall. The collision is reported after the step as usual.
  // `release` is asked during the step: it may only look at the collider.
  void SetReleaseOnContact(std::function<bool(const Collider& other)> release);
  // In the object's local space. Until set, the centre of the colliders.
  Vec3 CenterOfMass() const;
  void SetCenterOfMass(const Vec3& local);
  void ResetCenterOfMass();
  Vec3 WorldCenterOfMass() const;
  // Fastest speed at which overlaps are pushed apart (m/s).
  float MaxDepenetrationVelocity() const { return maxDepenetration_; }
  void SetMaxDepenetrationVelocity(float v) { maxDepenetration_ = v < 0 ? 0 : v; }
  float MaxAngularVelocity() const { return maxAngularVelocity_; }  // deg/s
  void SetMaxAngularVelocity(float degPerSecond) { maxAngularVelocity_ = degPerSecond; }
  // Solver iterations the body asks for; the world runs the largest request
  // of its awake bodies (at least its own default).
  int SolverIterations() const { return solverIterations_; }
  void SetSolverIterations(int n) { solverIterations_ = n < 1 ? 1 : n; }
  int SolverVelocityIterations() const { return solverVelocityIterations_; }
  void SetSolverVelocityIterations(int n) { solverVelocityIterations_ = n < 1 ? 1 : n; }

  // ---- state ----
  Vec3 Position() const;  // the object's origin as simulated
  Quat Rotation() const;
  void SetPosition(const Vec3& p);  // teleport
  void SetRotation(const Quat& q);
  // Kinematic: reach this pose by the end of the next step. Dynamic: teleport.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);
  Vec3 Velocity() const;  // of the centre of mass
  void SetVelocity(const Vec3& v);
  Vec3 AngularVelocity() const;  // deg/s, world axes
  void SetAngularVelocity(const Vec3& degPerSecond);
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;
  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  // ---- forces (wake the body) ----
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // Torque in N·m; Acceleration and VelocityChange take deg/s² and deg/s.
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
  // A push away from `position` that falls off linearly to zero at `radius`;
  // `upwardsModifier` moves the centre down by that much, which lifts the body.
  void AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  unsigned Phases() const override { return 0; }
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  friend struct physics_detail::BodyState;
  friend class physics_detail::BulletWorld;
  PhysicsSystem* system_ = nullptr;  // the one it last joined
  physics_detail::BodyState* state_ = nullptr;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  bool interpolate_ = false;
  bool detectCollisions_ = true;
  unsigned constraints_ = kConstraintsNone;
  std::function<bool(const Collider&)> releaseOnContact_;
  bool customCenterOfMass_ = false;
  Vec3 centerOfMass_{0, 0, 0};
  float maxDepenetration_ = 10.0f;
  float maxAngularVelocity_ = 50.0f * kRad2Deg;
  int solverIterations_ = 6;
  int solverVelocityIterations_ = 1;
  // Requests made before the body is in the world.
  bool pendingSleep_ = false;
  bool hasPendingVelocity_ = false;
  bool hasPendingAngular_ = false;
  Vec3 pendingVelocity_;
  Vec3 pendingAngular_;
  PhysicsMembership<RigidBody> joined_;  // last: leaves before the rest goes
};

}  // namespace engine
