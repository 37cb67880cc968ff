// ScrollView: drag to move content behind a fixed viewport. Put it on an
// object with a clipping Panel; the content is everything below it. Dragging
// anywhere on an interactive widget inside moves the object (only sideways
// for Horizontal) while the panel's clip offset moves the other way, so the
// viewport stays where it is. When a drag ends, every CenterOnChild below
// settles the content on its nearest child.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class ScrollMovement { Horizontal, Vertical, Unrestricted };

class ScrollView : public Component, public PointerHandler {
 public:
  ScrollMovement movement = ScrollMovement::Horizontal;
  UiEvent<> onDragStarted;
  UiEvent<> onDragFinished;

  bool IsDragging() const { return dragging_; }
  // Moves the content by an offset in UI units (the parent's space), keeping the viewport.
  void MoveRelative(Vec2 offset);
  // Limits an offset to the allowed movement.
  Vec2 Restrict(Vec2 offset) const;
  // The viewport's centre in UI space.
  Vec2 ViewportCenter() const;

  bool HandlesDrag() const override { return true; }
  void OnDragStart() override;
  void OnDrag(Vec2 deltaPixels) override;
  void OnDragEnd() override;
  void OnDisable() override { dragging_ = false; }
  unsigned Phases() const override { return 0; }

 private:
  bool dragging_ = false;
};

}  // namespace engine
