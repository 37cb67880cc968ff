// Ragdoll: the switch between an animated figure and a physical one. The
// figure's bones carry rigid bodies tied by cone-twist and hinge joints; while
// animated the bodies are kinematic (they ride along with whatever carries the
// figure) and their colliders are off. Switched on, the bodies are simulated,
// the colliders come on, and every bone starts with the velocity it had —
// the velocity of the carrier's body at the bone's position — so a rider
// thrown from a bike at speed flies on instead of stopping dead. Overlaps
// push apart at no more than 1 m/s, so a rider switched on inside the bike
// slides off rather than being shot away.
//
// A ragdoll lying nearly still for a second is put to sleep: jointed limbs
// at their limits would otherwise rock each other for ever.
//
// Thin ground (a road is a sheet of triangles) cannot hold a fast bone by
// itself: after every step the ragdoll checks each bone's path since the last
// step and puts a bone that crossed a surface back on its near side.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class RigidBody;

class Ragdoll : public Component {
 public:
  Ragdoll() = default;

  // Finds the bodies and colliders below this object (again).
  void Collect();
  const std::vector<RigidBody*>& Bodies() const { return bodies_; }

  // On: simulated, colliders on, velocities from `carrier` (may be null: at
  // rest). Off: kinematic, colliders off (the caller puts the pose back).
  void SetActive(bool active, const RigidBody* carrier = nullptr);
  bool IsActive() const { return active_; }
  // Every body moves slower than `speed` (m/s) or sleeps.
  bool IsResting(float speed = 0.2f) const;
  // Layers the bones must not pass through (default: all but the bones' own).
  LayerMask solidLayers = kAllLayers;

  void Awake() override;
  void FixedUpdate() override;
  unsigned Phases() const override { return kFixedUpdate; }

 private:
  void KeepOnNearSide();
  std::vector<RigidBody*> bodies_;
  std::vector<Collider*> colliders_;
  std::vector<Vec3> lastPositions_;
  std::vector<float> radii_;
  bool active_ = false;
  bool collected_ = false;
  float stillSeconds_ = 0.0f;
};

}  // namespace engine
