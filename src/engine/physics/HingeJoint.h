// HingeJoint: the bodies turn about one axis only (knees, elbows), within
// [MinAngle, MaxAngle] degrees when limited.
#pragma once

#include "engine/physics/Joint.h"

namespace engine {

class HingeJoint : public Joint {
 public:
  HingeJoint() = default;
  bool UseLimits() const { return useLimits_; }
  float MinAngle() const { return minAngle_; }
  float MaxAngle() const { return maxAngle_; }
  void SetLimits(float minDegrees, float maxDegrees);
  void ClearLimits();

 private:
  bool useLimits_ = false;
  float minAngle_ = 0.0f;
  float maxAngle_ = 0.0f;
};

}  // namespace engine
