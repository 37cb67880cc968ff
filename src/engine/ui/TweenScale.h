// TweenScale: scales its object (pulsing buttons, popping stars).
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Tween.h"

namespace engine {

class TweenScale : public Tween {
 public:
  TweenScale() = default;
  TweenScale(const Vec3& from, const Vec3& to, float duration) : from(from), to(to) { this->duration = duration; }
  Vec3 from{1, 1, 1}, to{1, 1, 1};

 protected:
  void OnSample(float blend) override { transform().SetLocalScale(Vec3::LerpUnclamped(from, to, blend)); }
};

}  // namespace engine
