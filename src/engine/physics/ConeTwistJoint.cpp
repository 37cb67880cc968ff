/*
 * Stores the three half-angles together, so one call asks for one remake at most.
 */
#include "engine/physics/ConeTwistJoint.h"

namespace engine {

void ConeTwistJoint::SetSpans(float swing1Degrees, float swing2Degrees, float twistDegrees) {
  swing1_ = swing1Degrees;
  swing2_ = swing2Degrees;
  twist_ = twistDegrees;
  Changed();
}

}  // namespace engine
