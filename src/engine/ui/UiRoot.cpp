/*
 * Keeps a UI tree laid out, draws it and routes pointers to its PointerHandler components.
 * CollectWidgets builds drawOrder_, which Draw walks from back to front and HitTest from front to
 * back, so what is seen on top is also hit first. HandlePointer keeps one PointerState per pointer
 * id from press to release and sends press, drag and click calls through Send. ClickWidget and
 * DragWidget feed made-up pointers through the same path.
 */
#include "engine/ui/UiRoot.h"

#include <algorithm>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Panel.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/ToastPresenter.h"
#include "engine/ui/UiDrawContext.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

// Calls f on every pointer handler of the object. `force` reaches handlers of
// an object that was switched off (to release what it held).
template <class F>
void Send(GameObject* object, bool force, F&& f) {
  // An object being destroyed (or a world being torn down) hears nothing more.
  if (!object || object->IsDestroyed() || (!force && !object->ActiveInHierarchy())) return;
  // Handlers may add or destroy components, so the loop walks its own list of references and looks
  // at each again before calling it.
  std::vector<Ref<Component>> components;
  for (const auto& c : object->Components()) components.emplace_back(c.get());
  for (const Ref<Component>& ref : components) {
    Component* c = ref.Get();
    if (!c || c->IsDestroyed()) continue;
    // Checked for each component, as an earlier handler may have switched off this one or the
    // whole object.
    if (!force && (!c->Enabled() || !object->ActiveInHierarchy())) continue;
    if (auto* h = dynamic_cast<PointerHandler*>(c)) f(*h);
  }
}

bool HandlesDrag(GameObject& object) {
  for (const auto& c : object.Components()) {
    if (!c->Enabled()) continue;
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && h->HandlesDrag()) return true;
  }
  return false;
}

bool DragsFromPress(GameObject& object) {
  for (const auto& c : object.Components()) {
    if (!c->Enabled()) continue;
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && h->HandlesDrag() && h->DragsFromPress()) return true;
  }
  return false;
}

}  // namespace

void UiRoot::Awake() {
  system_ = &UiSystem::Install(world());
  system_->AddRoot(this);
  // The root's space is the UI space.
  transform().SetLocalPositionAndRotation({0, 0, 0}, Quat::Identity());
  transform().SetLocalScale({1, 1, 1});
}

UiSystem& UiRoot::System() const { return system_ ? *system_ : UiSystem::Install(world()); }

void UiRoot::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
}

// The inverse of UiToPixels: the screen centre is the UI origin. On an 800 x 600 screen at 2
// pixels per unit, pixel (500, 300) becomes (50, 0).
Vec2 UiRoot::PixelsToUi(Vec2 px) const {
  const float s = PixelsPerUnit();
  return {(px.x - screenWidth_ * 0.5f) / s, (px.y - screenHeight_ * 0.5f) / s};
}

Vec2 UiRoot::UiToPixels(Vec2 ui) const {
  const float s = PixelsPerUnit();
  return {ui.x * s + screenWidth_ * 0.5f, ui.y * s + screenHeight_ * 0.5f};
}

// ---- layout ----

void UiRoot::CollectWidgets() {
  struct Entry {
    Widget* widget;
    int panelDepth;
  };
  std::vector<Entry> entries;
  // Depth-first in tree order (children in sibling order).
  std::function<void(const Transform&)> visit = [&](const Transform& t) {
    GameObject& go = t.gameObject();
    // Skips the whole subtree, so children of a switched-off object are neither drawn nor hit.
    if (!go.ActiveInHierarchy()) return;
    for (Widget* w : go.GetComponents<Widget>())
      if (w->Enabled()) {
        const Panel* p = w->OwningPanel();
        entries.push_back({w, p ? p->depth : 0});
      }
    for (const Transform* child : t.Children()) visit(*child);
  };
  visit(transform());
  // Panel depth outranks widget depth: depth 0 in a panel of depth 1 draws over depth 50 in a
  // panel of depth 0. The sort is stable, so equal depths keep tree order, with later siblings on
  // top.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.panelDepth != b.panelDepth) return a.panelDepth < b.panelDepth;
    return a.widget->Depth() < b.widget->Depth();
  });
  drawOrder_.clear();
  for (const Entry& e : entries) drawOrder_.push_back(e.widget);
}

void UiRoot::UpdateLayout() {
  CollectWidgets();
  if (screenWidth_ != laidOutWidth_ || screenHeight_ != laidOutHeight_) {
    // A new screen size: every anchored widget follows it.
    for (Widget* w : gameObject().GetComponentsInChildren<Widget>(true)) w->ResetAnchors();
    laidOutWidth_ = screenWidth_;
    laidOutHeight_ = screenHeight_;
  }
  ++layoutPass_;
  for (Widget* w : drawOrder_) w->Layout(layoutPass_);
}

void UiRoot::BeginFrame() { ReleaseDisabledPresses(); }

void UiRoot::Draw(OverlaySink* sink) {
  if (sink) SetScreenSize(sink->FramebufferWidth(), sink->FramebufferHeight());
  ReleaseDisabledPresses();
  UpdateLayout();
  UiSystem& sys = System();
  overlay_.Clear();
  // The context needs the texture id before the first quad, so the atlas is uploaded here and
  // again after the fills.
  const TextureId texture = sys.Atlas().Upload(sink);
  UiDrawContext ctx(overlay_, sys.Atlas(), sys.Fonts(), texture, screenWidth_, screenHeight_, PixelsPerUnit());
  for (Widget* w : drawOrder_) {
    if (w->FinalAlpha() <= 0.0f) continue;
    UiRect clip;
    const Panel* panel = w->OwningPanel();
    const bool clipped = panel && panel->WorldClip(clip);
    ctx.SetClip(clipped, clip);
    w->Fill(ctx);
  }
  // Glyphs added while drawing reach the texture this frame.
  sys.Atlas().Upload(sink);
  if (sink && !overlay_.commands.empty()) sink->SubmitOverlay(overlay_);
}

// ---- pointers ----

GameObject* UiRoot::HitTest(Vec2 pixels) {
  const Vec2 ui = PixelsToUi(pixels);
  for (auto it = drawOrder_.rbegin(); it != drawOrder_.rend(); ++it) {
    Widget* w = *it;
    if (!w->interactive || !w->Enabled() || !w->gameObject().ActiveInHierarchy()) continue;
    if (w->FinalAlpha() <= 0.0f && !w->hitWhenTransparent) continue;  // faded out: not there for the player
    // Testing in the widget's local space makes the hit area follow its scale and rotation; the
    // clip is tested in UI space.
    const Vec3 local = w->transform().WorldToLocalMatrix().MultiplyPoint3x4({ui.x, ui.y, 0});
    if (!w->LocalRect().Contains({local.x, local.y})) continue;
    UiRect clip;
    const Panel* panel = w->OwningPanel();
    if (panel && panel->WorldClip(clip) && !clip.Contains(ui)) continue;
    return &w->gameObject();
  }
  return nullptr;
}

// Starts at the object itself and climbs to this root at most, so the nearest drag handler wins.
GameObject* UiRoot::FindDragTarget(GameObject* from) const {
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->Parent()) {
    if (HandlesDrag(t->gameObject())) return &t->gameObject();
    if (&t->gameObject() == &gameObject()) break;
  }
  return nullptr;
}

bool UiRoot::IsPressing(const GameObject& object) const {
  for (const auto& [id, st] : pointers_)
    if (st.pressed.Get() == &object) return true;
  return false;
}

void UiRoot::ReleaseDisabledPresses() {
  for (auto& [id, st] : pointers_) {
    GameObject* pressed = st.pressed.Get();
    const bool pressLost = st.pressed && (!pressed || !pressed->ActiveInHierarchy());
    GameObject* drag = st.dragTarget.Get();
    const bool dragLost = st.dragging && (!drag || !drag->ActiveInHierarchy());
    if (!pressLost && !dragLost) continue;
    // Forced, since an object that was switched off would otherwise be skipped.
    if (st.dragging) Send(drag, true, [](PointerHandler& h) { h.OnDragEnd(); });
    Send(pressed, true, [](PointerHandler& h) { h.OnPress(false); });
    st.pressed = nullptr;
    st.dragTarget = nullptr;
    st.dragging = false;
    // The entry stays until the pointer ends: released makes later moves and the final release do
    // nothing, so no click follows.
    st.released = true;
  }
}

void UiRoot::OnDisable() {
  // Taking the pointers out first means a handler called below finds none held and cannot release
  // them a second time.
  std::map<int, PointerState> held;
  held.swap(pointers_);
  if (gameObject().IsDestroyed()) return;  // going away with everything below it
  for (auto& [id, st] : held) {
    if (st.released) continue;
    if (st.dragging) Send(st.dragTarget.Get(), true, [](PointerHandler& h) { h.OnDragEnd(); });
    Send(st.pressed.Get(), true, [](PointerHandler& h) { h.OnPress(false); });
  }
}

// Drag end, press end and click are sent in that order. A click needs a release over the pressed
// object itself, no cancel and no drag.
void UiRoot::EndPointer(PointerState& st, Vec2 pixels, bool canceled) {
  GameObject* pressed = st.pressed.Get();
  if (st.dragging) Send(st.dragTarget.Get(), false, [](PointerHandler& h) { h.OnDragEnd(); });
  if (!pressed) return;
  Send(pressed, false, [](PointerHandler& h) { h.OnPress(false); });
  if (canceled || st.dragging || HitTest(pixels) != pressed) return;
  // OnClick may destroy the object; the reference shows whether it is still there for the double
  // click.
  Ref<GameObject> keep(pressed);
  Send(pressed, false, [](PointerHandler& h) { h.OnClick(); });
  const double now = world().time().realtimeSinceStartup;
  if (lastClicked_.Get() == pressed && now - lastClickTime_ <= kDoubleClickSeconds) {
    // Pushes the last click far into the past, so a quick third click counts as the first of a new
    // pair.
    lastClickTime_ = -1e9;
    if (keep) Send(keep.Get(), false, [](PointerHandler& h) { h.OnDoubleClick(); });
  } else {
    lastClicked_ = pressed;
    lastClickTime_ = now;
  }
}

void UiRoot::HandlePointer(int id, Vec2 pixels, PointerPhase phase) {
  ReleaseDisabledPresses();
  if (drawOrder_.empty() || laidOutWidth_ != screenWidth_ || laidOutHeight_ != screenHeight_) UpdateLayout();
  lastPointerUi_ = PixelsToUi(pixels);

  if (phase == PointerPhase::Began) {
    if (pointers_.count(id)) {  // a lost release: finish the old press first
      EndPointer(pointers_[id], pointers_[id].lastPos, true);
      pointers_.erase(id);
    }
    // The object under the pointer is chosen from a fresh layout, since widgets may have moved or
    // appeared since the last draw.
    UpdateLayout();
    PointerState st;
    st.pressed = HitTest(pixels);
    st.pressPos = st.lastPos = pixels;
    GameObject* hit = st.pressed.Get();
    // Stored before OnPress runs, so IsPressing already holds inside the handler. A press that
    // hits nothing is stored too, and its moves and release then reach no one.
    pointers_[id] = st;
    if (!hit) return;
    Send(hit, false, [](PointerHandler& h) { h.OnPress(true); });
    // A stick starts its drag at once: a threshold would be a dead zone.
    GameObject* target = FindDragTarget(hit);
    // Looked up again because the OnPress handler may have disabled this root, which empties
    // pointers_.
    auto now = pointers_.find(id);
    if (target && now != pointers_.end() && !now->second.released && DragsFromPress(*target)) {
      now->second.dragTarget = target;
      now->second.dragging = true;
      Send(target, false, [](PointerHandler& h) { h.OnDragStart(); });
    }
    return;
  }
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  PointerState& st = it->second;

  if (phase == PointerPhase::Moved || phase == PointerPhase::Stationary) {
    const Vec2 delta = pixels - st.lastPos;
    st.lastPos = pixels;
    if (st.released) return;
    if (!st.dragging) {
      const float threshold = kDragThresholdUnits * PixelsPerUnit();
      if (st.pressed && (pixels - st.pressPos).Length() > threshold) {
        if (GameObject* target = FindDragTarget(st.pressed.Get())) {
          st.dragTarget = target;
          st.dragging = true;
          Send(target, false, [](PointerHandler& h) { h.OnDragStart(); });
          // The first OnDrag covers the way since the press, so nothing is lost to the threshold:
          // pressed at x 100 and recognised at 130, it gets 30, and a next move to 135 gets 5.
          const Vec2 sincePress = pixels - st.pressPos;
          Send(st.dragTarget.Get(), false, [&](PointerHandler& h) { h.OnDrag(sincePress); });
        }
      }
    } else if (delta.x != 0 || delta.y != 0) {
      Send(st.dragTarget.Get(), false, [&](PointerHandler& h) { h.OnDrag(delta); });
    }
    return;
  }
  // Ended or Canceled.
  st.lastPos = pixels;
  // Copied and erased before the closing callbacks, so a handler that touches the pointers finds
  // this one gone.
  PointerState done = st;
  pointers_.erase(it);
  if (!done.released) EndPointer(done, pixels, phase == PointerPhase::Canceled);
}

GameObject* UiRoot::FindActiveWidgetObject(const std::string& name) const {
  for (Widget* w : gameObject().GetComponentsInChildren<Widget>(false))
    if (w->gameObject().Name() == name) return &w->gameObject();
  return nullptr;
}

bool UiRoot::ClickWidget(const std::string& name) {
  UpdateLayout();
  GameObject* target = FindActiveWidgetObject(name);
  if (!target) {
    Log::Warning("UI: no active widget named \"" + name + "\" to click");
    return false;
  }
  // The centre must hit the target itself: an interactive child or another widget on top of it
  // makes the click fail.
  const Vec2 centre = UiToPixels(target->GetComponent<Widget>()->WorldRect().Center());
  if (HitTest(centre) != target) {
    Log::Warning("UI: widget \"" + name + "\" is not interactive or is covered");
    return false;
  }
  const int id = 1000;  // a pointer of its own, so a held finger is not disturbed
  HandlePointer(id, centre, PointerPhase::Began);
  HandlePointer(id, centre, PointerPhase::Ended);
  return true;
}

bool UiRoot::DragWidget(const std::string& name, Vec2 pixels, int steps) {
  UpdateLayout();
  GameObject* target = FindActiveWidgetObject(name);
  if (!target) {
    Log::Warning("UI: no active widget named \"" + name + "\" to drag");
    return false;
  }
  const Vec2 start = UiToPixels(target->GetComponent<Widget>()->WorldRect().Center());
  const int id = 1001;
  // At least one step avoids a division by zero. A drag of (100, 0) in 4 steps moves by 25 pixels
  // each time, and the release comes at the last position.
  steps = std::max(1, steps);
  HandlePointer(id, start, PointerPhase::Began);
  for (int i = 1; i <= steps; ++i)
    HandlePointer(id, start + pixels * (static_cast<float>(i) / steps), PointerPhase::Moved);
  HandlePointer(id, start + pixels, PointerPhase::Ended);
  return true;
}

void UiRoot::ShowToast(const std::string& text) {
  if (!toasts_) {
    // Placed below this root's transform, so CollectWidgets reaches whatever is built under the
    // new object.
    GameObject* go = world().CreateObject("Toasts", &transform());
    go->SetLayer(gameObject().Layer());
    toasts_ = go->AddComponent<ToastPresenter>();
  }
  toasts_->Show(text);
}

}  // namespace engine
