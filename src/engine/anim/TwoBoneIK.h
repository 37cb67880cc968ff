// TwoBoneIK: the reach of a two-joint limb (shoulder-elbow-hand, hip-knee-
// foot). Turns the upper and middle joints so the end lands on a target, or
// points straight at it when it is out of reach, with the bend towards a hint
// point (where the elbow or knee should go). Only rotations change, so bone
// lengths hold whatever the target.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Transform;

struct TwoBoneIK {
  // `hint` is a world point; when it lies on the reach line the limb keeps
  // the bend plane it has now.
  static void Solve(Transform& upper, Transform& middle, Transform& end, const Vec3& target, const Vec3& hint);
};

}  // namespace engine
