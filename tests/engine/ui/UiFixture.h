// UiFixture: the headless scene fixture with a UI root at a chosen screen
// size, and helpers to make widgets under it.
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "support/LogCapture.h"
#include "support/SceneFixture.h"

namespace ui_test {

class UiFixture : public testing_support::SceneFixture {
 protected:
  testing_support::LogCapture log_;
  UiFixture() {
    engine::GameObject* go = world().CreateObject("UI Root");
    root_ = go->AddComponent<engine::UiRoot>();
    root_->SetScreenSize(1280, 720);
  }

  engine::UiRoot& root() { return *root_; }

  // A child object of `parent` (the root when null) with component T.
  template <class T, class... Args>
  T* Make(const std::string& name, engine::GameObject* parent, Args&&... args) {
    engine::GameObject* go = world().CreateObject(name, parent ? &parent->transform() : &root_->transform());
    return go->AddComponent<T>(std::forward<Args>(args)...);
  }
  template <class T, class... Args>
  T* Make(const std::string& name, Args&&... args) {
    return Make<T>(name, static_cast<engine::GameObject*>(nullptr), std::forward<Args>(args)...);
  }

  // Pixel position of a UI-space point.
  engine::Vec2 Px(engine::Vec2 ui) const { return root_->UiToPixels(ui); }

 private:
  engine::UiRoot* root_;
};

}  // namespace ui_test
