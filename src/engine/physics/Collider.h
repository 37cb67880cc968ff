// Collider: the base of every physics shape on a scene object (box, sphere,
// capsule, static triangle mesh). A collider belongs to the nearest RigidBody
// on its own object or above it, and moves with that body as one compound;
// with no body above it the collider is static geometry. A trigger collider
// does not push anything: it reports OnTriggerEnter/OnTriggerExit to the
// components on both sides instead. A trigger meets every collider on a body
// and every other trigger, with or without a body (a camera's water detector
// moved by code meets the water volume); a bodyless trigger and bodyless
// solid geometry never report each other. Disabling the component (or its
// object) or destroying it takes the shape out of the world, and both sides
// of every pair it was in get their exit events at once: the partner, and
// the components on this collider's object and its body's object that are
// still enabled (also while that object is being switched off), so counts
// kept on either side stay balanced. Sizes are in the object's local space
// and follow its scale.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

class RigidBody;
class PhysicsSystem;
namespace physics_detail {
class BulletWorld;
struct ColliderState;
}

// What the physics backend builds for a collider.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                 // sphere, capsule
  float height = 2.0f;                 // capsule, end to end
  int axis = 1;                        // capsule: 0 = X, 1 = Y, 2 = Z
  const std::vector<Vec3>* vertices = nullptr;  // mesh
  const std::vector<uint32_t>* indices = nullptr;  // mesh, three per triangle
  // The mesh's owners, so the physics world may read the triangles in place
  // rather than keep a copy (they stay alive as long as its shape).
  std::shared_ptr<const std::vector<Vec3>> sharedVertices;
  std::shared_ptr<const std::vector<uint32_t>> sharedIndices;
};

class Collider : public Component {
 public:
  ~Collider() override;

  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  // Coulomb friction coefficient (combined with the other side by product) and
  // restitution (combined by the larger).
  float Friction() const { return friction_; }
  void SetFriction(float friction);
  float Bounce() const { return bounce_; }
  void SetBounce(float bounce);
  // Offset of the shape's centre from the object's origin, in local space.
  const Vec3& Center() const { return center_; }
  void SetCenter(const Vec3& center);

  // The body this collider moves with (null for static geometry), as of the
  // last physics step or query.
  RigidBody* AttachedRigidBody() const;
  // World-space box around the shape (invalid while not in the world).
  Bounds WorldBounds() const;

  virtual ColliderShape Shape() const = 0;

  unsigned Phases() const override { return 0; }
  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;
  // Subclasses call this when their size changes.
  void ShapeChanged();

 private:
  friend class PhysicsSystem;
  friend struct physics_detail::ColliderState;
  friend class physics_detail::BulletWorld;
  PhysicsSystem* system_ = nullptr;  // the one it last joined
  physics_detail::ColliderState* state_ = nullptr;
  bool isTrigger_ = false;
  float friction_ = 0.6f;
  float bounce_ = 0.0f;
  Vec3 center_{0, 0, 0};
  PhysicsMembership<Collider> joined_;  // last: leaves before the rest goes
};

}  // namespace engine
