/*
 * Turns drags, time and page changes into widget positions and anchors. The stick answers drag
 * calls, the meter re-anchors its bar on each Update, and the pager's centring callback runs Show,
 * which fits the ring round the matching dot.
 */
#include "content/ui_gallery/GalleryWidgets.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"

namespace content {

using namespace engine;

void GalleryThumbStick::OnDrag(Vec2 deltaPixels) {
  const UiRoot* root = gameObject().GetComponentInParent<UiRoot>();
  position_ += deltaPixels / (root ? root->PixelsPerUnit() : 1.0f);
  // position_ keeps the unclamped sum, so the knob waits at the rim: at 80 with a limit of 50,
  // dragging 20 back leaves 60, still shown at 50.
  Vec2 shown = position_;
  if (shown.Length() > moveDistance) shown = shown.Normalized() * moveDistance;
  if (Widget* k = knob.Get()) k->transform().SetLocalPosition({shown.x, shown.y, 0});
}

void GalleryThumbStick::OnDragEnd() {
  position_ = {};
  if (Widget* k = knob.Get()) k->transform().SetLocalPosition({0, 0, 0});
}

void GalleryMeter::Update() {
  t_ += time().unscaledDeltaTime;
  const float r = 0.5f + 0.5f * std::sin(t_ * 1.3f);
  if (Widget* bar = innerBar.Get()) {
    bar->SetAnchor(UiSide::Right, container.Get(), r, -5.0f);
    bar->UpdateAnchors();
  }
  if (Label* l = caption.Get()) l->SetText("[b]Objective[/b] " + FormatNumber(r * 100.0, "F0") + "%");
}

void GalleryPagination::Start() {
  CenterOnChild* c = pager.Get();
  if (!c) return;
  c->onCentered.Add([this](GameObject* page) { Show(page); });
  // The first page gets its ring at once, without waiting for a centring event.
  if (c->transform().ChildCount() > 0) Show(&c->transform().GetChild(0)->gameObject());
}

void GalleryPagination::Show(GameObject* page) {
  CenterOnChild* c = pager.Get();
  if (!c || !page) return;
  int index = 0;
  for (Transform* child : c->transform().Children()) {
    if (&child->gameObject() == page) break;
    ++index;
  }
  // A page not among the children leaves index at the child count.
  if (index >= static_cast<int>(dots.size()) || !ring) return;
  Widget* dot = dots[index].Get();
  // The ring spans 2.142 dot widths: about 25.7 units for a 12-unit dot.
  ring->SetAnchor(UiSide::Left, dot, -0.571f, 0);
  ring->SetAnchor(UiSide::Right, dot, 1.571f, 0);
  ring->SetAnchor(UiSide::Bottom, dot, -0.571f, 0);
  ring->SetAnchor(UiSide::Top, dot, 1.571f, 0);
  ring->UpdateAnchors();
}

}  // namespace content
