// ToastPresenter: short messages near the bottom of the screen that fade in,
// stay about two seconds and fade out, one after the other — the device
// services' toasts. Made by UiRoot::ShowToast on first use; runs on real
// time, so toasts also finish while the game is paused.
#pragma once

#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Label;
class Panel;
class Sprite;

class ToastPresenter : public Component {
 public:
  static constexpr float kFadeSeconds = 0.25f;
  static constexpr float kHoldSeconds = 2.0f;

  void Show(const std::string& text);
  // The toast on screen ("" when none) and how many wait behind it.
  const std::string& Current() const { return current_; }
  size_t QueuedCount() const { return queue_.size(); }
  float CurrentAlpha() const;

  void Awake() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  void Begin(const std::string& text);

  Ref<Panel> panel_;
  Ref<Sprite> background_;
  Ref<Label> label_;
  std::deque<std::string> queue_;
  std::string current_;
  float elapsed_ = 0;
};

}  // namespace engine
