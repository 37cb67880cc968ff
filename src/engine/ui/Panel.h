// Panel: groups the widgets below it. Its alpha multiplies theirs (a screen
// or a message fades as one), its depth sorts it against other panels (a
// panel with a higher depth draws on top, whatever its widgets' depths), and
// with clipping it cuts its widgets to a rectangle — the viewport of a
// scroll view. The clip rectangle is in the panel's own space; a scroll view
// moves the panel and shifts `clipOffset` the other way, so the viewport stays
// put on screen while the content moves.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class Panel : public Component {
 public:
  Panel() = default;

  float alpha = 1.0f;
  int depth = 0;
  bool clipping = false;
  Vec2 clipCenter{0, 0};
  Vec2 clipSize{100, 100};
  Vec2 clipOffset{0, 0};
  // Clip to the rectangle of the widget on the same object instead of
  // clipCenter/clipSize, so a viewport anchored to the screen follows its
  // size (clipOffset still applies).
  bool clipToWidget = false;

  // This panel's alpha times every enclosing panel's.
  float FinalAlpha() const;
  // The nearest panel above this one, or null.
  Panel* ParentPanel() const;
  // The clip rectangle in UI space, intersected with enclosing clipping
  // panels; false when nothing clips.
  bool WorldClip(UiRect& out) const;
  // This panel's own clip rectangle in UI space (ignores enclosing panels).
  UiRect OwnWorldClip() const;

  unsigned Phases() const override { return 0; }
};

}  // namespace engine
