/*
 * Stores the hinge's limits and reports each change to the base joint.
 */
#include "engine/physics/HingeJoint.h"

namespace engine {

void HingeJoint::SetLimits(float minDegrees, float maxDegrees) {
  useLimits_ = true;
  // Reversed arguments are swapped: (30, -10) becomes -10 to 30.
  minAngle_ = minDegrees < maxDegrees ? minDegrees : maxDegrees;
  maxAngle_ = minDegrees < maxDegrees ? maxDegrees : minDegrees;
  Changed();
}

void HingeJoint::ClearLimits() {
  useLimits_ = false;
  Changed();
}

}  // namespace engine
