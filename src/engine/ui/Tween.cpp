/*
 * Advances a tween's progress each frame and hands the result to its subclass. Update waits out
 * the delay, moves factor_ by this frame's share of duration and settles the ends by style; Sample
 * then stores the progress and passes the curve's or easing's value to OnSample.
 */
#include "engine/ui/Tween.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
float BounceOut(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
}  // namespace

float Tween::Ease(TweenEasing easing, float t) {
  t = Clamp01(t);
  switch (easing) {
    case TweenEasing::Linear:
      return t;
    case TweenEasing::EaseIn:
      return 1 - std::cos(t * kPi * 0.5f);
    case TweenEasing::EaseOut:
      return std::sin(t * kPi * 0.5f);
    case TweenEasing::EaseInOut:
      return 0.5f - 0.5f * std::cos(t * kPi);
    case TweenEasing::BounceIn:
      return 1 - BounceOut(1 - t);
    case TweenEasing::BounceOut:
      return BounceOut(t);
  }
  return t;
}

void Tween::Sample(float factor) {
  factor_ = Clamp01(factor);
  OnSample(curve ? curve(factor_) : Ease(easing, factor_));
}

void Tween::ResetToBeginning() {
  delayLeft_ = -1.0f;
  Sample(direction_ < 0 ? 1.0f : 0.0f);
}

void Tween::Play(bool forward) {
  direction_ = forward ? 1.0f : -1.0f;
  SetEnabled(true);
}

void Tween::Update() {
  const float dt = ignoreTimeScale ? time().unscaledDeltaTime : time().deltaTime;
  if (delayLeft_ < 0) delayLeft_ = delay;
  float step = dt;
  if (delayLeft_ > 0) {
    delayLeft_ -= dt;
    if (delayLeft_ > 0) return;
    // With 0.01 s of delay left and a 0.016 s frame, delayLeft_ becomes -0.006 and the tween moves
    // by 0.006 s.
    step = -delayLeft_;  // the part of this frame after the delay
    delayLeft_ = 0;
  }
  float f = factor_ + (duration > 0 ? direction_ * step / duration : direction_ * 2.0f);
  bool finished = false;
  if (style == TweenStyle::Once) {
    if (f >= 1 || f <= 0) {
      f = Clamp01(f);
      finished = true;
    }
  } else if (style == TweenStyle::Loop) {
    // 1.25 wraps to 0.25.
    if (f > 1) f -= std::floor(f);
    if (f < 0) f -= std::floor(f);
  } else {  // ping-pong: bounce off either end
    while (f > 1 || f < 0) {
      if (f > 1)
        f = 2 - f;
      else
        f = -f;
      direction_ = -direction_;
    }
  }
  Sample(f);
  // Disabling comes first, so that an onFinished handler can start the tween again without having
  // it switched off afterwards.
  if (finished) {
    SetEnabled(false);
    onFinished.Invoke();
  }
}

}  // namespace engine
