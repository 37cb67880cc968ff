/*
 * Shows short messages one at a time, fading each in, holding it and fading it out. Awake builds
 * the panel, background and label; Show starts a message or queues it, and Update runs the fade
 * and moves on to the next. A non-empty `current_` marks the presenter as busy. The object is
 * switched off when the queue runs dry, and Begin switches it on again.
 */
#include "engine/ui/ToastPresenter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"

namespace engine {

void ToastPresenter::Awake() {
  panel_ = gameObject().AddComponent<Panel>();
  panel_->depth = 100000;  // over every screen
  panel_->alpha = 0;
  GameObject* bg = world().CreateObject("ToastBackground", &transform());
  bg->SetLayer(gameObject().Layer());
  background_ = bg->AddComponent<Sprite>("panel", SpriteType::Sliced);
  background_->SetColor(Color(0.08f, 0.08f, 0.1f, 0.85f));
  background_->borderScale = 0.75f;
  GameObject* text = world().CreateObject("ToastLabel", &transform());
  text->SetLayer(gameObject().Layer());
  label_ = text->AddComponent<Label>("", 24.0f);
  label_->SetOverflow(TextOverflow::ResizeFreely);
  label_->SetAlignment(TextAlignment::Center);
  label_->SetDepth(1);
  label_->SetPivot({0.5f, 0.0f});
  background_->SetPivot({0.5f, 0.0f});
  // A message shown earlier was stored while the label did not exist, so it is begun again now
  // that it can be laid out.
  if (!current_.empty())
    Begin(current_);  // shown before it was awake
  else
    gameObject().SetActive(false);
}

void ToastPresenter::Show(const std::string& text) {
  if (current_.empty())
    Begin(text);
  else
    queue_.push_back(text);
}

void ToastPresenter::Begin(const std::string& text) {
  current_ = text;
  elapsed_ = 0;
  gameObject().SetActive(true);
  if (label_) {
    label_->SetText(text);
    const Vec2 size = label_->PrintedSize();
    // Long toasts wrap at a width that suits a phone held upright.
    if (size.x > 640.0f) {
      label_->SetOverflow(TextOverflow::ResizeHeight);
      label_->SetWidth(640.0f);
    } else {
      label_->SetOverflow(TextOverflow::ResizeFreely);
    }
    // Measured again, because wrapping changes both the width and the height the background must
    // fit.
    const Vec2 printed = label_->PrintedSize();
    const float bottom = -UiRoot::kVirtualHeight * 0.5f + 80.0f;
    label_->transform().SetLocalPosition({0, bottom + 14.0f, 0});
    background_->transform().SetLocalPosition({0, bottom, 0});
    // Both widgets are pivoted at the bottom centre, so the padding comes to 24 on each side and
    // 14 above and below: a label 40 high gets a background of 68.
    background_->SetSize(printed.x + 48.0f, printed.y + 28.0f);
  }
  if (panel_) panel_->alpha = 0;
}

float ToastPresenter::CurrentAlpha() const { return panel_ ? panel_->alpha : 0.0f; }

void ToastPresenter::Update() {
  if (current_.empty()) return;
  // Unscaled time keeps toasts running when game time is slowed or stopped.
  elapsed_ += time().unscaledDeltaTime;
  const float total = kFadeSeconds * 2 + kHoldSeconds;
  float a = 1;
  if (elapsed_ < kFadeSeconds)
    a = elapsed_ / kFadeSeconds;
  else if (elapsed_ > kFadeSeconds + kHoldSeconds)
    a = (total - elapsed_) / kFadeSeconds;
  // The clamp covers the last frame, where the elapsed time can pass the total and make the value
  // negative.
  if (panel_) panel_->alpha = Clamp01(a);
  if (elapsed_ >= total) {
    current_.clear();
    if (!queue_.empty()) {
      // Copied, since pop_front destroys the queued string before Begin reads it.
      const std::string next = queue_.front();
      queue_.pop_front();
      Begin(next);
    } else {
      gameObject().SetActive(false);
    }
  }
}

}  // namespace engine
