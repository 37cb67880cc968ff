// UiSystem: the world's UI service — the shared atlas and fonts, the list of
// UI roots, and the two points of the frame where the UI works: at the start
// (device pointers are fed to the roots; presses on objects switched off are
// released) and at render time (anchors are applied and every root draws
// its overlay). Created by the first UiRoot; one per world.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Object.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

class UiRoot;
class World;

class UiSystem : public EngineSystem {
 public:
  UiSystem();
  ~UiSystem() override;

  // The world's UI system, made on first use.
  static UiSystem& Get(World& world);

  UiAtlas& Atlas() { return atlas_; }
  FontCache& Fonts() { return fonts_; }

  void AddRoot(UiRoot* root);
  std::vector<UiRoot*> Roots() const;

  // Feeds device pointers each frame (set by whoever connects the input
  // module; tests drive UiRoot::HandlePointer directly instead).
  std::function<void(UiRoot&)> pointerSource;

  void BeginFrame(World& world) override;
  void Render(World& world) override;
  // After the input module has read the devices, before the renderer.
  int Order() const override { return 100; }

 private:
  UiAtlas atlas_;
  FontCache fonts_;
  std::vector<Ref<UiRoot>> roots_;
};

}  // namespace engine
