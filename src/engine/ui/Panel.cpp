/*
 * Combines a panel's alpha and clip rectangle with those of the panels enclosing it, climbing the
 * parent chain on each call, so a change higher up shows in the next query.
 */
#include "engine/ui/Panel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Widget.h"

namespace engine {

// Starts at the parent object, so a panel does not find itself and the loops below come to an end.
Panel* Panel::ParentPanel() const {
  const Transform* parent = transform().Parent();
  return parent ? parent->gameObject().GetComponentInParent<Panel>() : nullptr;
}

float Panel::FinalAlpha() const {
  float a = alpha;
  for (const Panel* p = ParentPanel(); p; p = p->ParentPanel()) a *= p->alpha;
  return a;
}

UiRect Panel::OwnWorldClip() const {
  Vec2 centre = clipCenter, size = clipSize;
  if (clipToWidget)
    if (const Widget* w = GetComponent<Widget>()) {
      const UiRect r = w->LocalRect();
      centre = r.Center();
      size = {r.Width(), r.Height()};
    }
  const Vec2 c = centre + clipOffset;
  const Mat4& m = transform().LocalToWorldMatrix();
  const Vec3 a = m.MultiplyPoint3x4({c.x - size.x * 0.5f, c.y - size.y * 0.5f, 0});
  const Vec3 b = m.MultiplyPoint3x4({c.x + size.x * 0.5f, c.y + size.y * 0.5f, 0});
  // A negative scale swaps the corners; min and max restore their order.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool Panel::WorldClip(UiRect& out) const {
  bool any = false;
  for (const Panel* p = this; p; p = p->ParentPanel()) {
    if (!p->clipping) continue;
    const UiRect r = p->OwnWorldClip();
    // The first clipping panel sets the result and later ones narrow it; when none clips, `out` is
    // left untouched.
    out = any ? out.Intersect(r) : r;
    any = true;
  }
  return any;
}

}  // namespace engine
