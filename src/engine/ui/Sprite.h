// Sprite: a widget that draws one picture of the UI atlas, tinted by its
// colour. Simple stretches the picture over the widget; Sliced keeps the
// corners at their size and stretches the edges and middle (rounded panels
// and buttons of any size); Filled shows only a part, from the left (or the
// bottom) up to `fillAmount` — bars that grow.
//
// Built-in pictures: "white", "panel", "frame", "button", "circle", "ring",
// "dot", "arrow" (points up), "arrow_left", "arrow_right", "star", and the
// emoticon icons "icon_star", "icon_time", "icon_speed", "icon_acceleration",
// "icon_handling", "icon_mission", "icon_distance".
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

enum class SpriteType { Simple, Sliced, Filled };
enum class FillDirection { Horizontal, Vertical };

class Sprite : public Widget {
 public:
  Sprite() = default;
  explicit Sprite(std::string spriteName, SpriteType type = SpriteType::Simple)
      : spriteName(std::move(spriteName)), type(type) {}

  std::string spriteName = "white";
  SpriteType type = SpriteType::Simple;
  FillDirection fillDirection = FillDirection::Horizontal;
  float fillAmount = 1.0f;
  // Scales the slice borders (a smaller rounding on a small button).
  float borderScale = 1.0f;

  void Fill(UiDrawContext& ctx) override;
};

}  // namespace engine
