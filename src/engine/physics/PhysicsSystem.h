// PhysicsSystem: the physics world. Install one in the World
// (PhysicsSystem::Install(world)); rigid bodies,
// colliders, wheels and joints find it there. It steps once per fixed step
// with the step length the frame loop passes (the game may change it at run
// time), then delivers trigger and collision events to the components on both
// sides: on the collider's object and, if different, on its body's object.
// Between steps it draws interpolating bodies at poses blended from the last
// two steps.
//
// Layers: a symmetric 32 x 32 matrix says which layers touch; every pair does
// until told otherwise. Queries take a layer mask and see triggers unless
// told not to.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Membership.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Joint;
class RigidBody;
class WheelCollider;
namespace physics_detail {
class BulletWorld;
}

class World;

struct PhysicsOptions {};

class PhysicsSystem : public EngineSystem {
 public:
  using Options = PhysicsOptions;
  // The world's physics system (the one already installed, or a new one).
  static PhysicsSystem& Install(World& world, const Options& options = {});

  PhysicsSystem();
  ~PhysicsSystem() override;

  void FixedStep(World& world, float stepSeconds) override;
  void Animate(World& world) override;
  // Every body's simulated pose, velocities and sleep state, in hierarchy order.
  void HashState(const World& world, StateHasher& hasher) const override;
  int Order() const override { return system_order::kPhysics; }

  Vec3 Gravity() const;
  void SetGravity(const Vec3& g);
  // Solver iterations when no body asks for more.
  void SetDefaultSolverIterations(int n);

  // ---- layers ----
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // The layers that `layer` touches.
  LayerMask CollisionMask(int layer) const;

  // ---- queries ----
  bool QueriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }
  // The nearest hit along the ray within maxDistance (direction need not be unit).
  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = 1e6f,
               LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseDefault) const;
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f, LayerMask mask = kAllLayers,
               QueryTriggers triggers = QueryTriggers::UseDefault) const;
  // Every hit along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                                     LayerMask mask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::UseDefault) const;
  // Sweeps a sphere; colliders the sphere already overlaps at the origin are
  // not reported (a vehicle casting from its own centre does not see itself).
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                  float maxDistance = 1e6f, LayerMask mask = kAllLayers,
                  QueryTriggers triggers = QueryTriggers::UseDefault) const;
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, LayerMask mask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::UseDefault) const;
  std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                    LayerMask mask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::UseDefault) const;

  struct Stats {
    int bodies = 0;
    int staticColliders = 0;
    int touchingPairs = 0;
    long steps = 0;
  };
  const Stats& stats() const;

 private:
  // The Bullet side, for the physics components only.
  friend class Collider;
  friend class Joint;
  friend class RigidBody;
  friend class WheelCollider;
  physics_detail::BulletWorld& Backend() { return *backend_; }
  const physics_detail::BulletWorld& Backend() const { return *backend_; }

  // The physics components join while enabled (see Membership).
  template <class Host, class T>
  friend class Membership;
  void Enlist(RigidBody& body, Membership<PhysicsSystem, RigidBody>&);
  void Delist(RigidBody& body, Membership<PhysicsSystem, RigidBody>&);
  void Enlist(Collider& collider, Membership<PhysicsSystem, Collider>&);
  void Delist(Collider& collider, Membership<PhysicsSystem, Collider>&);
  void Enlist(WheelCollider& wheel, Membership<PhysicsSystem, WheelCollider>&);
  void Delist(WheelCollider& wheel, Membership<PhysicsSystem, WheelCollider>&);
  void Enlist(Joint& joint, Membership<PhysicsSystem, Joint>&);
  void Delist(Joint& joint, Membership<PhysicsSystem, Joint>&);

  bool HitTriggers(QueryTriggers t) const {
    return t == QueryTriggers::UseDefault ? queriesHitTriggers_ : t == QueryTriggers::Collide;
  }
  std::unique_ptr<physics_detail::BulletWorld> backend_;
  mutable Stats stats_;  // brought up to date by stats()
  bool queriesHitTriggers_ = true;
};
namespace physics_detail {
// For the physics components: world.GetSystem<PhysicsSystem>(), with one
// logged line (once per program) when none was installed.
PhysicsSystem* SystemFor(World& world);
}  // namespace physics_detail

// A physics component's place in its world's physics system.
template <class T>
using PhysicsMembership = Membership<PhysicsSystem, T>;

// From a physics component's OnEnable: joins its world's physics system and
// returns it (null, with one logged line, when the world has none).
template <class T>
PhysicsSystem* JoinPhysics(T& component, PhysicsMembership<T>& place) {
  PhysicsSystem* system = physics_detail::SystemFor(component.world());
  place.Join(system, component);
  return system;
}

}  // namespace engine
