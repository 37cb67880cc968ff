// Widget: a rectangle of the UI with a pivot, a depth, a colour and an alpha,
// living as a component on a GameObject under a UiRoot. The object's
// transform places the pivot point (local x, y in UI units of the parent's
// space); switching the object off hides the widget and everything below it.
//
// Each side can be anchored to the screen or to another widget (see
// AnchorPoint). Anchors are re-applied when the widget is enabled, when the
// screen size changes and on request (UpdateAnchors); with
// AnchorUpdate::EveryFrame also before every draw. A side without an anchor
// keeps the widget's size: anchoring only the left side moves the widget.
//
// A plain Widget draws nothing: it is a container, a layout target, or (with
// `interactive`) an invisible touch area. Sprite and Label draw.
#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class Panel;
class UiRoot;
class UiDrawContext;

enum class AnchorUpdate { OnEnable, EveryFrame };

class Widget : public Component {
 public:
  Widget() = default;
  // Negative or NaN sizes become 0, as in SetSize.
  Widget(float width, float height) : width_(std::max(0.0f, width)), height_(std::max(0.0f, height)) {}

  // ---- geometry (UI units) ----
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetSize(float width, float height);
  void SetWidth(float width) { SetSize(width, height_); }
  void SetHeight(float height) { SetSize(width_, height); }
  // 0..1 on each axis; (0.5, 0.5) is the centre, (0, 0) the bottom-left corner.
  Vec2 Pivot() const { return pivot_; }
  void SetPivot(Vec2 pivot) { pivot_ = pivot; }
  // The rectangle in the object's own space (the pivot at the origin).
  UiRect LocalRect() const;
  // Corners in UI (root) space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec2, 4> WorldCorners() const;
  // The axis-aligned bounds of the corners in UI space.
  UiRect WorldRect() const;
  // Midpoints of the left, top, right and bottom sides, in the space of
  // `relativeTo` (UI space when null).
  std::array<Vec2, 4> GetSides(const Transform* relativeTo) const;

  // ---- look ----
  int Depth() const { return depth_; }
  void SetDepth(int depth) { depth_ = depth; }
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  float Alpha() const { return color_.a; }
  void SetAlpha(float a) { color_.a = a; }
  // The alpha it is drawn with: its own times every enclosing panel's.
  float FinalAlpha() const;
  // The nearest panel at or above this object, or null.
  Panel* OwningPanel() const;
  UiRoot* Root() const;

  // Receives pointer events (click, press, drag) when hit.
  bool interactive = false;
  // Hit even when drawn fully transparent (alpha 0): an invisible touch area.
  // Otherwise a faded-out widget is not there for the pointer.
  bool hitWhenTransparent = false;

  // ---- anchors ----
  AnchorPoint& Anchor(UiSide side);
  const AnchorPoint& Anchor(UiSide side) const;
  void SetAnchor(UiSide side, Widget* target, float relative, float absolute);
  void SetScreenAnchor(UiSide side, float relative, float absolute);
  void ClearAnchor(UiSide side) { Anchor(side) = AnchorPoint{}; }
  // All four sides to the same target with the usual stretch: left/bottom at
  // relative 0, right/top at 1, plus the four offsets.
  void SetAnchors(Widget* target, float left, float bottom, float right, float top);
  bool IsAnchored() const;
  AnchorUpdate anchorUpdate = AnchorUpdate::OnEnable;
  // Re-applies the anchors now (targets first).
  void UpdateAnchors();
  // Forgets what was applied, so the next layout pass applies the anchors again.
  void ResetAnchors() { anchorsDirty_ = true; }

  // ---- for the root ----
  void OnEnable() override;
  virtual void Fill(UiDrawContext& ctx) {}
  // Called by the root before drawing: applies due anchors.
  void Layout(long pass);
  unsigned Phases() const override { return 0; }

 protected:
  virtual void OnSizeChanged() {}

 private:
  bool ResolveSide(const AnchorPoint& a, bool horizontal, float& out, long pass) const;

  float width_ = 100.0f, height_ = 100.0f;
  Vec2 pivot_{0.5f, 0.5f};
  int depth_ = 0;
  Color color_ = Color::White();
  std::array<AnchorPoint, 4> anchors_{};
  bool anchorsDirty_ = true;
  long layoutPass_ = -1;
};

}  // namespace engine
