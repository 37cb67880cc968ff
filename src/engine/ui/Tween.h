// Tween: animates one value of its object from a start to an end over a
// duration — alpha, colour, position, scale or rotation (see the subclasses).
// An enabled tween plays; once-tweens disable themselves at the end and call
// onFinished, loops start over, ping-pongs turn around. ResetToBeginning()
// puts the value back at the start of the current direction; PlayForward()
// and PlayReverse() set the direction and enable the tween. UI tweens run on
// real time by default, so menus still animate while the game is paused.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class TweenStyle { Once, Loop, PingPong };
enum class TweenEasing { Linear, EaseIn, EaseOut, EaseInOut, BounceIn, BounceOut };

class Tween : public Component {
 public:
  float duration = 1.0f;  // seconds; 0 jumps to the end
  float delay = 0.0f;     // seconds before the first step, after each reset
  TweenStyle style = TweenStyle::Once;
  TweenEasing easing = TweenEasing::Linear;
  // Replaces the easing when set: maps 0..1 progress to the blend factor.
  std::function<float(float)> curve;
  bool ignoreTimeScale = true;
  UiEvent<> onFinished;

  // Progress 0..1 along from -> to, before easing.
  float Factor() const { return factor_; }
  bool IsPlayingForward() const { return direction_ > 0; }

  void ResetToBeginning();
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void Play(bool forward);
  // Sets the progress and applies it at once.
  void Sample(float factor);
  static float Ease(TweenEasing easing, float t);

  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 protected:
  // Applies the blend factor (0 = from, 1 = to; may leave 0..1 for bounces).
  virtual void OnSample(float blend) = 0;

 private:
  float factor_ = 0.0f;
  float direction_ = 1.0f;
  float delayLeft_ = -1.0f;  // -1: not started since the last reset
};

}  // namespace engine
