// TweenAlpha: fades its object's panel (when it has one) or widget.
#pragma once

#include "engine/ui/Tween.h"

namespace engine {

class TweenAlpha : public Tween {
 public:
  TweenAlpha() = default;
  TweenAlpha(float from, float to, float duration) : from(from), to(to) { this->duration = duration; }
  float from = 1.0f, to = 1.0f;

 protected:
  void OnSample(float blend) override;
};

}  // namespace engine
