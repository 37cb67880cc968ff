// RiderModel: the police rider as a jointed figure — hips, spine, chest,
// neck and a helmeted head, shoulders, upper and lower arms and gloved hands,
// thighs, shins and booted feet — each joint an object so the rider animation
// can bend it, and ReachTarget, a two-joint reach that bends a limb so its
// hand or foot lands on a target (the handlebar grips, the foot pegs).
// The figure stands at the origin facing +Z; joint names end in "L" or "R".
#pragma once

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine {
class Transform;
}

namespace content {

class RiderModel {
 public:
  static engine::GameObject* Build(engine::World& world);

  // Turns `upper` and `middle` so `end` reaches `target` (or points at it
  // when out of reach), bending towards `hint` (a world point: the elbow or
  // knee goes that way). Only rotations change.
  static void ReachTarget(engine::Transform& upper, engine::Transform& middle, engine::Transform& end,
                          const engine::Vec3& target, const engine::Vec3& hint);
};

}  // namespace content
