#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/DeviceServices.h"
#include "engine/render/Overlay.h"
#include "engine/ui/UiRoot.h"

namespace engine {

static_assert(static_cast<int>(TouchPhase::Canceled) == static_cast<int>(PointerPhase::Canceled) &&
                  static_cast<int>(TouchPhase::Stationary) == static_cast<int>(PointerPhase::Stationary),
              "pointer phases mirror touch phases");

UiSystem::UiSystem() : fonts_(atlas_) { fonts_.Load(); }
UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Install(World& world, const Options&) {
  return world.InstallSystem<UiSystem>([] { return std::make_unique<UiSystem>(); });
}

void UiSystem::AddRoot(UiRoot* root) {
  for (const Ref<UiRoot>& r : roots_)
    if (r.Get() == root) return;
  roots_.emplace_back(root);
}

std::vector<UiRoot*> UiSystem::Roots() const {
  std::vector<UiRoot*> out;
  for (const Ref<UiRoot>& r : roots_)
    if (UiRoot* root = r.Get()) out.push_back(root);
  std::stable_sort(out.begin(), out.end(),
                   [](const UiRoot* a, const UiRoot* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

void UiSystem::ConnectToasts(World& world) {
  if (toastsConnected_) return;
  DeviceServices* services = world.GetSystem<DeviceServices>();
  if (!services) return;
  toastsConnected_ = true;
  services->SubscribeToasts([this, life = life_.token()](const std::string& text) {
    if (life.expired()) return;
    const std::vector<UiRoot*> roots = Roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
      if ((*it)->IsActiveAndEnabled()) {
        (*it)->ShowToast(text);
        return;
      }
  });
}

void UiSystem::BeginFrame(World& world) {
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](const Ref<UiRoot>& r) { return !r; }), roots_.end());
  fonts_.BeginFrame();
  ConnectToasts(world);
  InputSystem* input = readDeviceTouches && !pointerSource ? world.GetSystem<InputSystem>() : nullptr;
  std::vector<UiRoot*> active;
  for (UiRoot* root : Roots()) {
    if (!root->IsActiveAndEnabled()) continue;
    active.push_back(root);
    root->BeginFrame();
    if (pointerSource) pointerSource(*root);
  }
  if (!input) return;
  for (int i = 0; i < input->TouchCount(); ++i) {
    const Touch t = input->GetTouch(i);
    const auto phase = static_cast<PointerPhase>(static_cast<int>(t.phase));
    // A touch that starts belongs to the topmost root with a widget under
    // it, so a popup's root covers the screens below; later phases of the
    // touch reach only the root that holds it (the others do not know it).
    UiRoot* owner = nullptr;
    if (phase == PointerPhase::Began)
      for (auto it = active.rbegin(); it != active.rend() && !owner; ++it) {
        (*it)->UpdateLayout();
        if ((*it)->HitTest(t.position)) owner = *it;
      }
    // The other roots only let go of a press this finger may still hold
    // there from a lift that never came.
    for (UiRoot* root : active)
      root->HandlePointer(t.fingerId, t.position, !owner || root == owner ? phase : PointerPhase::Canceled);
  }
}

void UiSystem::Render(World& world) {
  OverlaySink* sink = world.GetSystem<OverlaySink>();
  for (UiRoot* root : Roots())
    if (root->IsActiveAndEnabled()) root->Draw(sink);
}

}  // namespace engine
