// Joint: ties this object's RigidBody to another body of the same object tree
// (a ragdoll's bones). The anchor and axis are in this object's local space;
// the connected body keeps the relative pose it has when the joint is made.
// Jointed bodies do not collide with each other. Subclasses pick the kind.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

class RigidBody;
class PhysicsSystem;
namespace physics_detail {
class BulletWorld;
struct JointState;
}

class Joint : public Component {
 public:
  ~Joint() override;

  RigidBody* ConnectedBody() const { return connected_; }
  void SetConnectedBody(RigidBody* body);
  const Vec3& Anchor() const { return anchor_; }
  void SetAnchor(const Vec3& local);
  // Hinge axis, or the twist axis of a cone-twist joint.
  const Vec3& Axis() const { return axis_; }
  void SetAxis(const Vec3& local);
  // True once the joint links two bodies in the world.
  bool IsLinked() const;

  unsigned Phases() const override { return 0; }
  void OnEnable() override;
  void OnDisable() override;

 protected:
  Joint() = default;
  void Changed();

 private:
  friend class PhysicsSystem;
  friend struct physics_detail::JointState;
  friend class physics_detail::BulletWorld;
  PhysicsSystem* system_ = nullptr;  // the one it last joined
  physics_detail::JointState* state_ = nullptr;
  RigidBody* connected_ = nullptr;
  Vec3 anchor_{0, 0, 0};
  Vec3 axis_{1, 0, 0};
  PhysicsMembership<Joint> joined_;  // last: leaves before the rest goes
};

}  // namespace engine
