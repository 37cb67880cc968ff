// PointerHandler: the pointer events a component can receive. Mix it into a
// component (class Button : public Component, public PointerHandler); the UI
// root delivers events to every enabled handler on the object that was hit
// (an interactive widget). Drag events go to the nearest object, starting at
// the hit one and walking up, with a handler whose HandlesDrag() is true — so
// dragging a button inside a scroll view scrolls the view.
//
// Positions are framebuffer pixels (origin bottom-left); drag deltas are in
// pixels too. UiRoot::PixelsToUnits converts when a handler needs UI units.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // Down when the pointer goes down on the object; up when it is lifted
  // (wherever), cancelled, or the object is switched off while held.
  virtual void OnPress(bool isDown) {}
  // Down and up on the same object without a drag in between.
  virtual void OnClick() {}
  // A second click on the same object within UiRoot::kDoubleClickSeconds (after its OnClick).
  virtual void OnDoubleClick() {}
  virtual bool HandlesDrag() const { return false; }
  // A drag handler that answers true starts its drag as the pointer goes
  // down on it (after OnPress), without waiting for the drag threshold: a
  // thumb stick must follow the first pixel of movement.
  virtual bool DragsFromPress() const { return false; }
  virtual void OnDragStart() {}
  virtual void OnDrag(Vec2 deltaPixels) {}
  virtual void OnDragEnd() {}
};

}  // namespace engine
