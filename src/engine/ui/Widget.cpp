/*
 * Converts between a widget's size, pivot and transform and its rectangle in UI space. Layout
 * works backwards from that rectangle: it takes the present edges, swaps in the anchored ones that
 * ResolveSide finds, and writes back a local position and a size. A side that follows another
 * widget lays that widget out first under the same pass number, so targets settle before their
 * followers.
 */
#include "engine/ui/Widget.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiRoot.h"

namespace engine {

namespace {
long g_explicitPass = 1L << 40;  // explicit updates never collide with the root's passes
}

void Widget::SetSize(float width, float height) {
  // The zero must come first: std::max returns its first argument when the comparison fails, so a
  // NaN size ends up as 0.
  width = std::max(0.0f, width);
  height = std::max(0.0f, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  OnSizeChanged();
}

// A 100 by 40 widget with pivot (0.5, 0) spans x -50 to 50 and y 0 to 40.
UiRect Widget::LocalRect() const {
  const float x0 = -pivot_.x * width_, y0 = -pivot_.y * height_;
  return {x0, y0, x0 + width_, y0 + height_};
}

std::array<Vec2, 4> Widget::WorldCorners() const {
  const UiRect r = LocalRect();
  const Mat4& m = transform().LocalToWorldMatrix();
  auto at = [&](float x, float y) {
    const Vec3 p = m.MultiplyPoint3x4({x, y, 0});
    return Vec2{p.x, p.y};
  };
  return {at(r.x0, r.y0), at(r.x0, r.y1), at(r.x1, r.y1), at(r.x1, r.y0)};
}

UiRect Widget::WorldRect() const {
  const auto c = WorldCorners();
  UiRect r{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const Vec2& p : c) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

std::array<Vec2, 4> Widget::GetSides(const Transform* relativeTo) const {
  const auto c = WorldCorners();
  // Pairs of neighbouring corners give the order left, top, right, bottom, which is not the order
  // of UiSide, so a UiSide value must not index the result.
  std::array<Vec2, 4> s = {(c[0] + c[1]) * 0.5f, (c[1] + c[2]) * 0.5f, (c[2] + c[3]) * 0.5f, (c[3] + c[0]) * 0.5f};
  if (relativeTo) {
    const Mat4 inv = relativeTo->WorldToLocalMatrix();
    for (Vec2& p : s) {
      const Vec3 q = inv.MultiplyPoint3x4({p.x, p.y, 0});
      p = {q.x, q.y};
    }
  }
  return s;
}

float Widget::FinalAlpha() const {
  const Panel* panel = OwningPanel();
  return color_.a * (panel ? panel->FinalAlpha() : 1.0f);
}

Panel* Widget::OwningPanel() const { return gameObject().GetComponentInParent<Panel>(); }

UiRoot* Widget::Root() const { return gameObject().GetComponentInParent<UiRoot>(); }

AnchorPoint& Widget::Anchor(UiSide side) { return anchors_[static_cast<int>(side)]; }
const AnchorPoint& Widget::Anchor(UiSide side) const { return anchors_[static_cast<int>(side)]; }

// A null target means the screen, not "no anchor"; ClearAnchor removes one. Nothing moves until a
// later Layout finds the dirty flag.
void Widget::SetAnchor(UiSide side, Widget* target, float relative, float absolute) {
  AnchorPoint& a = Anchor(side);
  a.kind = target ? AnchorPoint::Kind::Widget : AnchorPoint::Kind::Screen;
  a.target = target;
  a.relative = relative;
  a.absolute = absolute;
  anchorsDirty_ = true;
}

void Widget::SetScreenAnchor(UiSide side, float relative, float absolute) {
  SetAnchor(side, nullptr, relative, absolute);
}

void Widget::SetAnchors(Widget* target, float left, float bottom, float right, float top) {
  SetAnchor(UiSide::Left, target, 0.0f, left);
  SetAnchor(UiSide::Bottom, target, 0.0f, bottom);
  SetAnchor(UiSide::Right, target, 1.0f, right);
  SetAnchor(UiSide::Top, target, 1.0f, top);
}

bool Widget::IsAnchored() const {
  for (const AnchorPoint& a : anchors_)
    if (a.IsSet()) return true;
  return false;
}

void Widget::OnEnable() { anchorsDirty_ = true; }

void Widget::UpdateAnchors() {
  anchorsDirty_ = true;
  // A fresh pass number gets past the once-per-pass check in Layout. Targets are visited too, but
  // one whose own anchors are not due stays where it is.
  Layout(++g_explicitPass);
}

// Returns false and leaves `out` alone when there is no live target widget or the target is this
// widget itself.
bool Widget::ResolveSide(const AnchorPoint& a, bool horizontal, float& out, long pass) const {
  UiRect target;
  if (a.kind == AnchorPoint::Kind::Screen) {
    const UiRoot* root = Root();
    const float w = root ? root->VirtualWidth() : 1280.0f, h = root ? root->VirtualHeight() : 720.0f;
    target = {-w * 0.5f, -h * 0.5f, w * 0.5f, h * 0.5f};
  } else {
    Widget* t = a.target.Get();
    if (!t || t == this) return false;
    t->Layout(pass);
    target = t->WorldRect();
  }
  const float lo = horizontal ? target.x0 : target.y0, hi = horizontal ? target.x1 : target.y1;
  // A target spanning 100 to 300 with relative 0.5 and absolute 10 gives 210.
  out = lo + (hi - lo) * a.relative + a.absolute;
  return true;
}

void Widget::Layout(long pass) {
  if (layoutPass_ == pass) return;
  // Marked before any side is resolved, so widgets anchored to each other do not recurse forever:
  // the second visit returns at once and its present rectangle is used.
  layoutPass_ = pass;
  if (!IsAnchored()) {
    anchorsDirty_ = false;
    return;
  }
  if (!anchorsDirty_ && anchorUpdate != AnchorUpdate::EveryFrame) return;
  anchorsDirty_ = false;

  // Current sides in UI space, then the anchored ones replaced.
  const UiRect now = WorldRect();
  float l = now.x0, r = now.x1, b = now.y0, t = now.y1;
  float v;
  // The comma expression copies v only after a successful resolve, so an unresolved side keeps its
  // present edge.
  const bool hasL = ResolveSide(Anchor(UiSide::Left), true, v, pass) && ((l = v), true);
  const bool hasR = ResolveSide(Anchor(UiSide::Right), true, v, pass) && ((r = v), true);
  const bool hasB = ResolveSide(Anchor(UiSide::Bottom), false, v, pass) && ((b = v), true);
  const bool hasT = ResolveSide(Anchor(UiSide::Top), false, v, pass) && ((t = v), true);

  // Into the parent's space (UI widgets are not rotated; scale is honoured).
  const Transform* parent = transform().Parent();
  const Mat4 inv = parent ? parent->WorldToLocalMatrix() : Mat4::Identity();
  const Vec3 p0 = inv.MultiplyPoint3x4({l, b, 0}), p1 = inv.MultiplyPoint3x4({r, t, 0});
  const Vec3 lossy = transform().LocalScale();
  const float sx = lossy.x != 0 ? lossy.x : 1.0f, sy = lossy.y != 0 ? lossy.y : 1.0f;
  float left = p0.x, right = p1.x, bottom = p0.y, top = p1.y;
  float w = width_, h = height_;
  // Two anchored sides set the size, one moves the widget at its old size, none leaves the axis
  // alone. At scale 2, edges 0 and 200 give a width of 100.
  if (hasL && hasR)
    w = (right - left) / sx;
  else if (hasL)
    right = left + w * sx;
  else if (hasR)
    left = right - w * sx;
  if (hasB && hasT)
    h = (top - bottom) / sy;
  else if (hasB)
    top = bottom + h * sy;
  else if (hasT)
    bottom = top - h * sy;
  // Sides that have crossed collapse to size 0 at the left or bottom edge.
  if (w < 0) w = 0;
  if (h < 0) h = 0;

  // A scroll view's object is moved by scrolling while its panel's clip
  // offset moves the other way; the anchors place it at rest, so the scroll
  // is added back (otherwise the viewport would leave the widget).
  Vec2 scrolled{0, 0};
  if (GetComponent<ScrollView>())
    if (const Panel* panel = GetComponent<Panel>()) scrolled = {-panel->clipOffset.x * sx, -panel->clipOffset.y * sy};
  Vec3 pos = transform().LocalPosition();
  if (hasL || hasR) pos.x = left + pivot_.x * w * sx + scrolled.x;
  if (hasB || hasT) pos.y = bottom + pivot_.y * h * sy + scrolled.y;
  // The position goes in before the size, so OnSizeChanged already sees the new place.
  transform().SetLocalPosition(pos);
  SetSize(w, h);
}

}  // namespace engine
