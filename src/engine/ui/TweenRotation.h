// TweenRotation: turns its object between two sets of Euler angles (degrees),
// blending each angle as a number, so 0 -> 360 is a full turn.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Tween.h"

namespace engine {

class TweenRotation : public Tween {
 public:
  TweenRotation() = default;
  TweenRotation(const Vec3& from, const Vec3& to, float duration) : from(from), to(to) { this->duration = duration; }
  Vec3 from, to;

 protected:
  void OnSample(float blend) override { transform().SetLocalEulerAngles(Vec3::LerpUnclamped(from, to, blend)); }
};

}  // namespace engine
