/*
 * Keeps one side of a widget clear of TargetWidget by swapping that side's anchor. Awake records
 * the original anchor and size, and SelectedRunOn picks the callback that runs UpdateDistance.
 * That method either restores the recorded anchor on a widget that has outgrown the recorded size,
 * or measures the side in the target's space and ties it to the target's facing edge.
 */
#include "game/AdjustAtMinDistance.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Widget.h"

namespace {

// The two enums number top and bottom the other way round, so a plain cast would swap them.
engine::UiSide ToUiSide(AdjustAtMinDistance::Sides side) {
  switch (side) {
    case AdjustAtMinDistance::Sides::Left: return engine::UiSide::Left;
    case AdjustAtMinDistance::Sides::Right: return engine::UiSide::Right;
    case AdjustAtMinDistance::Sides::Top: return engine::UiSide::Top;
    case AdjustAtMinDistance::Sides::Bottom: return engine::UiSide::Bottom;
  }
  return engine::UiSide::Left;
}

// Halves go to the even neighbour under the default rounding mode: 2.5 becomes 2 and 3.5 becomes
// 4.
float RoundEven(float v) { return static_cast<float>(std::nearbyint(static_cast<double>(v))); }

}  // namespace

void AdjustAtMinDistance::Awake() {
  SelfWidget = gameObject().GetComponent<engine::Widget>();
  // Without a widget recorded_ stays false, and UpdateDistance does nothing.
  if (!SelfWidget) return;
  const engine::AnchorPoint& anchor = SelfWidget->Anchor(ToUiSide(SelfSideToAdjust));
  initialAnchorWidget_ = anchor.target.Get();
  InitialAnchorTransform = initialAnchorWidget_ ? &initialAnchorWidget_->transform() : nullptr;
  InitialAnchorRelative = anchor.relative;
  InitialAnchorAbsolute = anchor.absolute;
  InitialWidth = static_cast<int>(SelfWidget->Width());
  InitialHeight = static_cast<int>(SelfWidget->Height());
  recorded_ = true;
  if (SelectedRunOn == RunOn::Create) UpdateDistance();
}

void AdjustAtMinDistance::Start() {
  if (SelectedRunOn == RunOn::Start) UpdateDistance();
}

void AdjustAtMinDistance::OnEnable() {
  if (SelectedRunOn == RunOn::Enable) UpdateDistance();
}

void AdjustAtMinDistance::Update() {
  if (SelectedRunOn == RunOn::Update) UpdateDistance();
}

void AdjustAtMinDistance::UpdateDistance() {
  if (!SelfWidget || !TargetWidget || !recorded_) return;
  const engine::UiSide side = ToUiSide(SelfSideToAdjust);
  if (SelfWidget->Width() > static_cast<float>(InitialWidth) || SelfWidget->Height() > static_cast<float>(InitialHeight)) {
    if (initialAnchorWidget_)
      SelfWidget->SetAnchor(side, initialAnchorWidget_, InitialAnchorRelative, InitialAnchorAbsolute);
    SelfWidget->ResetAnchors();
    SelfWidget->UpdateAnchors();
    return;
  }
  // Midpoints of the widget's sides (left, top, right, bottom) in the target's space.
  const auto sides = SelfWidget->GetSides(&TargetWidget->transform());
  const engine::Vec2 pivot = TargetWidget->Pivot();
  const float w = TargetWidget->Width(), h = TargetWidget->Height();
  const float m = MarginDistance;
  bool changed = false;
  switch (SelfSideToAdjust) {
    case Sides::Left: {
      // The target's right edge in its own space: width 200 and pivot 0.5 give 100. With margin
      // 10, a left side at 105 is within 110 and gets anchored.
      const float edge = RoundEven(std::clamp(1.0f - pivot.x, 0.0f, 1.0f) * w);
      if (sides[0].x <= edge + m) SelfWidget->SetAnchor(side, TargetWidget, 1.0f, m), changed = true;
      break;
    }
    case Sides::Bottom: {
      const float edge = RoundEven(std::clamp(1.0f - pivot.y, 0.0f, 1.0f) * h);
      if (sides[3].y <= edge + m) SelfWidget->SetAnchor(side, TargetWidget, 1.0f, m), changed = true;
      break;
    }
    case Sides::Right: {
      // The target's left edge, -100 for the same numbers; a right side at -95 is past -110 and
      // gets anchored.
      const float edge = RoundEven(-pivot.x * w);
      if (sides[2].x >= edge - m) SelfWidget->SetAnchor(side, TargetWidget, 0.0f, -m), changed = true;
      break;
    }
    case Sides::Top: {
      const float edge = RoundEven(-pivot.y * h);
      if (sides[1].y >= edge - m) SelfWidget->SetAnchor(side, TargetWidget, 0.0f, -m), changed = true;
      break;
    }
  }
  if (changed) {
    SelfWidget->ResetAnchors();
    // Applies the new anchor within this call instead of waiting for the root's next layout.
    SelfWidget->UpdateAnchors();
  }
}
