// Tweens: timing, styles, reset and replay, and the values they drive.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/TweenPosition.h"
#include "engine/ui/TweenRotation.h"
#include "engine/ui/TweenScale.h"

using namespace engine;

namespace {

// Each test adds a tween component to a widget or panel, steps the world and reads the driven
// value back from the target. Frames last 0.1 s and the tweens run for 1 s, so Step(n) moves a
// linear tween by n tenths and the expected values follow from the frame count. The tests change
// only the tween's settings, its enabled state or the world's time scale between steps.
class TweenTest : public ui_test::UiFixture {
 protected:
  TweenTest() { SetFrameTime(0.1); }
};

TEST_F(TweenTest, OnceRunsItsDurationThenDisablesItselfAndReportsOnce) {
  Sprite* s = Make<Sprite>("S");
  auto* tween = s->gameObject().AddComponent<TweenAlpha>(0.0f, 1.0f, 1.0f);
  int finished = 0;
  tween->onFinished.Add([&] { ++finished; });
  Step(5);
  EXPECT_NEAR(s->Alpha(), 0.5f, 1e-4f);
  // Eleven frames make 1.1 s, one more than the duration needs, so rounding in the summed frame
  // times cannot leave the tween just short. The value must stop at 1 and the report must come
  // once.
  Step(6);
  EXPECT_FLOAT_EQ(s->Alpha(), 1.0f);
  EXPECT_FALSE(tween->Enabled());
  EXPECT_EQ(finished, 1);
  // Reset and play forward again: from the start, then to the end.
  tween->ResetToBeginning();
  // The reset writes the start value into the sprite at once, without waiting for a frame.
  EXPECT_FLOAT_EQ(s->Alpha(), 0.0f);
  tween->PlayForward();
  Step(3);
  EXPECT_NEAR(s->Alpha(), 0.3f, 1e-4f);
  // Reverse: back down towards the start.
  tween->PlayReverse();
  // Reversing carries on from the current position and does not jump to the end first: 0.3 less
  // two tenths is 0.1.
  Step(2);
  EXPECT_NEAR(s->Alpha(), 0.1f, 1e-4f);
}

TEST_F(TweenTest, LoopAndPingPongKeepGoing) {
  struct Case {
    TweenStyle style;
    int frames;
    float expected;
  } cases[] = {{TweenStyle::Loop, 13, 0.3f}, {TweenStyle::PingPong, 13, 0.7f}, {TweenStyle::PingPong, 22, 0.2f}};
  for (const Case& c : cases) {
    Sprite* s = Make<Sprite>("S");
    auto* tween = s->gameObject().AddComponent<TweenAlpha>(0.0f, 1.0f, 1.0f);
    tween->style = c.style;
    // At 1.3 s a loop has wrapped to 0.3, while ping-pong is on its way back at 2 - 1.3 = 0.7. At
    // 2.2 s ping-pong has started forward again and stands at 0.2.
    Step(c.frames);
    EXPECT_NEAR(s->Alpha(), c.expected, 1e-3f) << c.frames;
    // Unlike a tween that runs once, these have no end at which to disable themselves.
    EXPECT_TRUE(tween->Enabled());
    world().DestroyImmediate(&s->gameObject());
  }
}

TEST_F(TweenTest, DelayEasingAndRealTimeWhilePaused) {
  Sprite* s = Make<Sprite>("S");
  auto* tween = s->gameObject().AddComponent<TweenAlpha>(0.0f, 1.0f, 1.0f);
  tween->delay = 0.5f;
  tween->easing = TweenEasing::EaseInOut;
  world().time().timeScale = 0.0f;  // paused: UI tweens still run
  tween->ResetToBeginning();
  // These five frames are used up by the delay of 0.5 s, so the value still sits at the start. The
  // next five are the first half of the run.
  Step(5);
  EXPECT_FLOAT_EQ(s->Alpha(), 0.0f);
  Step(5);
  EXPECT_NEAR(s->Alpha(), 0.5f, 1e-3f);  // halfway of an ease-in-out is 0.5
  // The tween now counts scaled time, which is zero while paused, so it must hold its value
  // without jumping or finishing.
  tween->ignoreTimeScale = false;
  Step(3);
  EXPECT_NEAR(s->Alpha(), 0.5f, 1e-3f);  // game time stands still
  world().time().timeScale = 1.0f;
}

TEST_F(TweenTest, ColourPositionScaleRotationAndPanelAlpha) {
  Sprite* s = Make<Sprite>("S");
  auto* color = s->gameObject().AddComponent<TweenColor>(Color(1, 0.6431f, 0, 0.2f), Color(1, 0.6431f, 0, 1.0f), 1.0f);
  auto* pos = s->gameObject().AddComponent<TweenPosition>(Vec3{0, 0, 0}, Vec3{100, 50, 0}, 1.0f);
  auto* scale = s->gameObject().AddComponent<TweenScale>(Vec3{1, 1, 1}, Vec3{2, 2, 1}, 1.0f);
  auto* rot = s->gameObject().AddComponent<TweenRotation>(Vec3{0, 0, 0}, Vec3{0, 0, 90}, 1.0f);
  Step(5);
  // Halfway from 0.2 to 1.0 is 0.6. Green is the same at both ends and must come through
  // unchanged.
  EXPECT_NEAR(s->GetColor().a, 0.6f, 1e-3f);
  EXPECT_NEAR(s->GetColor().g, 0.6431f, 1e-4f);
  EXPECT_NEAR(s->transform().LocalPosition().x, 50.0f, 1e-3f);
  EXPECT_NEAR(s->transform().LocalScale().x, 1.5f, 1e-3f);
  EXPECT_NEAR(s->transform().LocalEulerAngles().z, 45.0f, 0.01f);
  // Scale and rotation reach the drawn corners: a 100-wide sprite at 1.5x turned 45 degrees.
  EXPECT_NEAR(s->WorldRect().Width(), 150.0f * (std::cos(45 * kDeg2Rad) + std::sin(45 * kDeg2Rad)), 0.05f);
  (void)color, (void)pos, (void)scale, (void)rot;

  // On an object with a panel, alpha fades the panel (and so every widget below).
  GameObject* screen = world().CreateObject("Screen", &root().transform());
  Panel* panel = screen->AddComponent<Panel>();
  Sprite* inner = Make<Sprite>("Inner", screen);
  auto* fade = screen->AddComponent<TweenAlpha>(1.0f, 0.0f, 1.0f);
  Step(5);
  EXPECT_NEAR(panel->alpha, 0.5f, 1e-3f);
  // The final alpha is the sprite's own 1.0 times the panel's 0.5. The sprite's own value stays
  // untouched, so fading a screen does not overwrite the alpha of its widgets.
  EXPECT_NEAR(inner->FinalAlpha(), 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(inner->Alpha(), 1.0f);
  (void)fade;
}

TEST_F(TweenTest, ADisabledTweenWaitsUntilEnabled) {
  Sprite* s = Make<Sprite>("S");
  auto* tween = s->gameObject().AddComponent<TweenAlpha>(0.0f, 1.0f, 1.0f);
  tween->SetEnabled(false);
  // The reset applies the start value even while the tween is disabled.
  tween->ResetToBeginning();
  Step(5);
  EXPECT_FLOAT_EQ(s->Alpha(), 0.0f);
  tween->SetEnabled(true);
  Step(5);
  // Ten frames have passed but only the five since enabling count; otherwise the value would
  // already be 1.
  EXPECT_NEAR(s->Alpha(), 0.5f, 1e-3f);
}

}  // namespace
