/*
 * Scrolls by moving the object itself while its panel's clip rectangle is shifted back by the same
 * distance. Drag pixels become UI units, then units of the parent's space, and end in
 * MoveRelative, which applies the movement limits. Starting a drag stops the springs of the
 * CenterOnChild components below, and ending it lets them settle again.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Panel.h"
#include "engine/ui/UiRoot.h"

namespace engine {

Vec2 ScrollView::Restrict(Vec2 offset) const {
  if (movement == ScrollMovement::Horizontal)
    offset.y = 0;
  else if (movement == ScrollMovement::Vertical)
    offset.x = 0;
  return offset;
}

void ScrollView::MoveRelative(Vec2 offset) {
  offset = Restrict(offset);
  if (offset.x == 0 && offset.y == 0) return;
  Vec3 p = transform().LocalPosition();
  p.x += offset.x;
  p.y += offset.y;
  transform().SetLocalPosition(p);
  if (Panel* panel = GetComponent<Panel>()) {
    const Vec3 s = transform().LocalScale();
    // The position is in the parent's space but the clip offset is in the panel's own, hence the
    // division: at scale 2, a move of 10 shifts the clip by -5. A zero scale skips the division.
    panel->clipOffset.x -= s.x != 0 ? offset.x / s.x : offset.x;
    panel->clipOffset.y -= s.y != 0 ? offset.y / s.y : offset.y;
  }
}

Vec2 ScrollView::ViewportCenter() const {
  if (const Panel* panel = GetComponent<Panel>()) return panel->OwnWorldClip().Center();
  const Transform* parent = transform().Parent();
  const Vec3 p = parent ? parent->Position() : Vec3::Zero();
  return {p.x, p.y};
}

void ScrollView::OnDragStart() {
  dragging_ = true;
  for (CenterOnChild* c : gameObject().GetComponentsInChildren<CenterOnChild>()) c->StopSpring();
  onDragStarted.Invoke();
}

void ScrollView::OnDrag(Vec2 deltaPixels) {
  const UiRoot* root = gameObject().GetComponentInParent<UiRoot>();
  const float ppu = root ? root->PixelsPerUnit() : 1.0f;
  // Pixels to UI units, then into the parent's space (it may be scaled).
  Vec2 d = deltaPixels / ppu;
  if (const Transform* parent = transform().Parent()) {
    const Vec3 s = parent->LossyScale();
    if (s.x != 0) d.x /= s.x;
    if (s.y != 0) d.y /= s.y;
  }
  MoveRelative(d);
}

void ScrollView::OnDragEnd() {
  // OnDisable clears the flag, so a drag end arriving after that raises no event and recentres
  // nothing.
  if (!dragging_) return;
  dragging_ = false;
  onDragFinished.Invoke();
  for (CenterOnChild* c : gameObject().GetComponentsInChildren<CenterOnChild>()) c->Recenter();
}

}  // namespace engine
