// UiSystem: the world's UI service — the shared atlas and fonts, the list of
// UI roots, and the two points of the frame where the UI works: at the start
// (the input module's touches, mouse as touch 0, are fed to the roots, a
// new touch only to the topmost root with a widget under it; presses
// on objects switched off are released) and at render time (anchors
// are applied and every root draws its overlay, before the renderer draws
// the frame). It also shows the device services' toasts on the topmost root.
// Created by the first UiRoot; one per world.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Object.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

class UiRoot;
class World;

struct UiOptions {};

class UiSystem : public EngineSystem {
 public:
  using Options = UiOptions;
  // The world's UI system (the one already installed, or a new one); the
  // first UiRoot installs it.
  static UiSystem& Install(World& world, const Options& options = {});

  UiSystem();
  ~UiSystem() override;

  UiAtlas& Atlas() { return atlas_; }
  FontCache& Fonts() { return fonts_; }

  void AddRoot(UiRoot* root);
  std::vector<UiRoot*> Roots() const;

  // Replaces the input module as the source of pointers when set (tests
  // usually drive UiRoot::HandlePointer directly instead).
  std::function<void(UiRoot&)> pointerSource;
  // False: the input module's touches are not fed to the UI.
  bool readDeviceTouches = true;

  void BeginFrame(World& world) override;
  void Render(World& world) override;
  // After the input module has read the devices; renders before the renderer draws.
  int Order() const override { return system_order::kUi; }

 private:
  void ConnectToasts(World& world);

  UiAtlas atlas_;
  FontCache fonts_;
  std::vector<Ref<UiRoot>> roots_;
  LifeSource life_;  // toast handlers hold a token
  bool toastsConnected_ = false;
};

}  // namespace engine
