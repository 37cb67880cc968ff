// ConeTwistJoint: a ball joint whose twist axis swings inside a cone and twists
// within a limit (shoulders, hips, neck). Spans are half-angles in degrees.
#pragma once

#include "engine/physics/Joint.h"

namespace engine {

class ConeTwistJoint : public Joint {
 public:
  ConeTwistJoint() = default;
  float SwingSpan1() const { return swing1_; }
  float SwingSpan2() const { return swing2_; }
  float TwistSpan() const { return twist_; }
  void SetSpans(float swing1Degrees, float swing2Degrees, float twistDegrees);

 private:
  float swing1_ = 45.0f;
  float swing2_ = 45.0f;
  float twist_ = 20.0f;
};

}  // namespace engine
