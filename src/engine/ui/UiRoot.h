// UiRoot: the top of a UI tree. Everything below its object is UI: a virtual
// screen 720 units high (width by the window's aspect), origin at the centre,
// y up, scaled to the framebuffer and drawn over the 3D scene in depth order
// (panel depth, then widget depth, then tree order). Screens are children
// that are switched on and off with SetActive.
//
// Pointer events come in through HandlePointer (framebuffer pixels, origin
// bottom-left, like touches): the root finds the interactive widget under the
// pointer and sends press, click, double click and drag events to its
// PointerHandler components. Tests can drive it directly or by widget name.
// Toasts (short messages that fade) are shown with ShowToast.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Overlay.h"

namespace engine {

class UiSystem;
class Widget;
class ToastPresenter;

// The same order as the input module's TouchPhase.
enum class PointerPhase { Began, Moved, Stationary, Ended, Canceled };

class UiRoot : public Component {
 public:
  static constexpr float kVirtualHeight = 720.0f;
  static constexpr double kDoubleClickSeconds = 0.3;
  // Movement (UI units) after which a press becomes a drag.
  static constexpr float kDragThresholdUnits = 8.0f;

  UiRoot() = default;

  // ---- screen ----
  // The framebuffer size used when no renderer reports one (headless runs).
  void SetScreenSize(int width, int height);
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  float PixelsPerUnit() const { return screenHeight_ / kVirtualHeight; }
  float PixelsToUnits(float pixels) const { return pixels / PixelsPerUnit(); }
  float VirtualWidth() const { return screenWidth_ / PixelsPerUnit(); }
  float VirtualHeight() const { return kVirtualHeight; }
  Vec2 PixelsToUi(Vec2 px) const;
  Vec2 UiToPixels(Vec2 ui) const;
  // Roots draw in ascending order (a higher one on top).
  int sortOrder = 0;

  // ---- pointers ----
  void HandlePointer(int id, Vec2 pixels, PointerPhase phase);
  // The topmost interactive widget's object under a point (pixels), or null.
  // Widgets faded to alpha 0 (their own or a panel's) are passed over.
  GameObject* HitTest(Vec2 pixels);
  // Where the pointer of the current event is, in UI units.
  Vec2 LastPointerUi() const { return lastPointerUi_; }
  bool IsPressing(const GameObject& object) const;
  // Presses and releases at the centre of the active widget with this name;
  // false (and a log line) when it is missing or covered by another widget.
  bool ClickWidget(const std::string& name);
  // Presses at the named widget's centre, moves by `pixels` in `steps`, releases.
  bool DragWidget(const std::string& name, Vec2 pixels, int steps = 8);

  // ---- layout and drawing ----
  // Applies due anchors (all of them after a resize). Runs before events and drawing.
  void UpdateLayout();
  // Builds this frame's overlay and hands it to the sink (if any).
  void Draw(OverlaySink* sink);
  const OverlayList& LastOverlay() const { return overlay_; }
  // Widgets in draw order (bottom first), from the last layout.
  const std::vector<Widget*>& DrawOrder() const { return drawOrder_; }

  // ---- toasts ----
  void ShowToast(const std::string& text);

  UiSystem& System() const;
  void Awake() override;
  void BeginFrame();
  // A root switched off mid-press lets go of everything it holds: its
  // fingers' lifts would never reach it.
  void OnDisable() override;
  unsigned Phases() const override { return 0; }

 private:
  struct PointerState {
    Ref<GameObject> pressed;
    Ref<GameObject> dragTarget;
    Vec2 pressPos, lastPos;
    bool dragging = false;
    bool released = false;  // the pressed object went away; ignore until lifted
  };
  void CollectWidgets();
  void ReleaseDisabledPresses();
  GameObject* FindDragTarget(GameObject* from) const;
  GameObject* FindActiveWidgetObject(const std::string& name) const;
  void EndPointer(PointerState& st, Vec2 pixels, bool canceled);

  UiSystem* system_ = nullptr;
  int screenWidth_ = 1280, screenHeight_ = 720;
  int laidOutWidth_ = 0, laidOutHeight_ = 0;
  long layoutPass_ = 0;
  std::vector<Widget*> drawOrder_;
  std::map<int, PointerState> pointers_;
  Vec2 lastPointerUi_;
  Ref<GameObject> lastClicked_;
  double lastClickTime_ = -1e9;
  OverlayList overlay_;
  Ref<ToastPresenter> toasts_;
};

}  // namespace engine
