// Small value types shared by the UI toolkit: rectangles in UI units, widget
// sides, and the anchor record of one side. UI units are the virtual screen's
// pixels: the screen is 720 units high whatever the window, with the origin at
// its centre and y up.
#pragma once

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Widget;

struct UiRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // left, bottom, right, top
  float Width() const { return x1 - x0; }
  float Height() const { return y1 - y0; }
  Vec2 Center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
  bool Contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  UiRect Intersect(const UiRect& o) const {
    UiRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    if (r.x1 < r.x0) r.x1 = r.x0;
    if (r.y1 < r.y0) r.y1 = r.y0;
    return r;
  }
};

enum class UiSide { Left = 0, Right = 1, Bottom = 2, Top = 3 };

// What one side of a widget follows: nothing, the screen, or another widget.
// The side lands at the target's near edge + (far edge - near edge) * relative
// + absolute, so relative 0 is the target's left/bottom edge, 1 its
// right/top edge, 0.5 its centre; values outside 0..1 reach beyond it.
struct AnchorPoint {
  enum class Kind { None, Screen, Widget };
  Kind kind = Kind::None;
  Ref<Widget> target;
  float relative = 0.0f;
  float absolute = 0.0f;
  bool IsSet() const { return kind != Kind::None; }
};

}  // namespace engine
