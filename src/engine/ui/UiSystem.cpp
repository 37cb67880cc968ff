#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/Overlay.h"
#include "engine/ui/UiRoot.h"

namespace engine {

UiSystem::UiSystem() : fonts_(atlas_) { fonts_.Load(); }
UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Get(World& world) {
  if (UiSystem* s = world.GetSystem<UiSystem>()) return *s;
  return *world.AddSystem(std::make_unique<UiSystem>());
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
  std::stable_sort(out.begin(), out.end(), [](const UiRoot* a, const UiRoot* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

void UiSystem::BeginFrame(World& world) {
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](const Ref<UiRoot>& r) { return !r; }), roots_.end());
  fonts_.BeginFrame();
  for (UiRoot* root : Roots())
    if (root->IsActiveAndEnabled()) root->BeginFrame();
}

void UiSystem::Render(World& world) {
  OverlaySink* sink = world.GetSystem<OverlaySink>();
  for (UiRoot* root : Roots())
    if (root->IsActiveAndEnabled()) root->Draw(sink);
}

}  // namespace engine
