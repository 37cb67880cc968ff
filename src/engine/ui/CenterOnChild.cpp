/*
 * Turns the gap between a child and the viewport's centre into a wanted local position for the
 * scroll view, target_, and moves the view there. Recenter() hands the nearest active child to
 * CenterOn(), which sets the target and raises the first events; Update() then eases towards it,
 * or CenterOn() jumps. All of them share springing_: once StopSpring() or OnDisable() clears it,
 * the move is abandoned and onFinished is not raised.
 */
#include "engine/ui/CenterOnChild.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {
Vec2 CenterOf(const Transform& t) {
  if (const Widget* w = t.gameObject().GetComponent<Widget>()) return w->WorldRect().Center();
  const Vec3 p = t.Position();
  return {p.x, p.y};
}
}  // namespace

ScrollView* CenterOnChild::FindScrollView() const { return gameObject().GetComponentInParent<ScrollView>(); }

// Pages that were just shown again, or a screen resized while hidden, get
// their anchors applied only at the next layout; measure them after it.
void CenterOnChild::ApplyDueLayout() {
  if (UiRoot* root = gameObject().GetComponentInParent<UiRoot>()) root->UpdateLayout();
}

void CenterOnChild::Recenter() {
  ScrollView* view = FindScrollView();
  if (!view) {
    Log::Warning("UI: " + gameObject().Name() + " centres children but has no scroll view above it");
    return;
  }
  ApplyDueLayout();
  const Vec2 centre = view->ViewportCenter();
  Transform* best = nullptr;
  float bestDistance = 0;
  for (Transform* child : transform().Children()) {
    if (!child->gameObject().ActiveInHierarchy()) continue;
    const float d = (view->Restrict(CenterOf(*child) - centre)).LengthSquared();
    // The strict comparison keeps the earlier child when two are equally near.
    if (!best || d < bestDistance) {
      best = child;
      bestDistance = d;
    }
  }
  if (best) CenterOn(best);
}

void CenterOnChild::CenterOn(Transform* child) {
  ScrollView* view = FindScrollView();
  if (!view || !child) return;
  ApplyDueLayout();
  Vec2 offset = view->Restrict(view->ViewportCenter() - CenterOf(*child));
  // The offset is measured in world space but target_ is in the parent's space: 300 across under a
  // parent scaled by 2 is 150. A zero scale is left undivided.
  if (const Transform* parent = view->transform().Parent()) {
    const Vec3 s = parent->LossyScale();
    if (s.x != 0) offset.x /= s.x;
    if (s.y != 0) offset.y /= s.y;
  }
  const Vec3 p = view->transform().LocalPosition();
  target_ = {p.x + offset.x, p.y + offset.y};
  centered_ = &child->gameObject();
  springing_ = true;

  onCenteringStarted.Invoke();
  onCentered.Invoke(&child->gameObject());
  if (!springing_) return;             // a listener moved on already
  if (!(springStrength < kInstant)) {  // the largest float (or infinity, or NaN): jump
    // Read again because the listeners above may have moved the view.
    const Vec3 now = view->transform().LocalPosition();
    view->MoveRelative({target_.x - now.x, target_.y - now.y});
    Finish();
  }
}

void CenterOnChild::Finish() {
  // Cleared before the event, so a listener can start the next centring without it being cancelled
  // here.
  springing_ = false;
  onFinished.Invoke();
}

void CenterOnChild::Update() {
  if (!springing_) return;
  ScrollView* view = FindScrollView();
  // A drag pauses the spring; the target is kept.
  if (!view || view->IsDragging()) return;
  const float dt = time().unscaledDeltaTime;
  const Vec3 p = view->transform().LocalPosition();
  const Vec2 now{p.x, p.y};
  // Strength 8 at 1/60 s covers about 12% of the remaining distance. A negative strength counts as
  // 0 and holds still.
  const float t = !(springStrength < kInstant) ? 1.0f : 1.0f - std::exp(-std::max(0.0f, springStrength) * dt);
  Vec2 next = now + (target_ - now) * t;
  // Easing alone may never land exactly; snapping makes the equality test below succeed.
  if ((target_ - next).Length() < 0.05f) next = target_;
  view->MoveRelative(next - now);
  if (next == target_) Finish();
}

}  // namespace engine
