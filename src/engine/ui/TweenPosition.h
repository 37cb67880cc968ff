// TweenPosition: moves its object's local position (UI units in the parent's space).
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Tween.h"

namespace engine {

class TweenPosition : public Tween {
 public:
  TweenPosition() = default;
  TweenPosition(const Vec3& from, const Vec3& to, float duration) : from(from), to(to) { this->duration = duration; }
  Vec3 from, to;

 protected:
  void OnSample(float blend) override { transform().SetLocalPosition(Vec3::LerpUnclamped(from, to, blend)); }
};

}  // namespace engine
