// TweenColor: blends its widget's colour (alpha included) from one to another.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Tween.h"

namespace engine {

class TweenColor : public Tween {
 public:
  TweenColor() = default;
  TweenColor(const Color& from, const Color& to, float duration) : from(from), to(to) { this->duration = duration; }
  Color from = Color::White(), to = Color::White();

 protected:
  void OnSample(float blend) override;
};

}  // namespace engine
