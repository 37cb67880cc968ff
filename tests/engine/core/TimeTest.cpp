// The clock: fixed steps independent of the frame rate, time scale, the cap on
// the frame time, unscaled time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/SceneFixture.h"

using namespace engine;

namespace {
class StepCounter : public Component {
 public:
  void FixedUpdate() override {
    ++fixedSteps;
    EXPECT_FLOAT_EQ(time().deltaTime, time().fixedDeltaTime);
    EXPECT_TRUE(time().inFixedTimeStep);
  }
  void Update() override { ++frames; }
  int fixedSteps = 0;
  int frames = 0;
};
}  // namespace

TEST(CoreTime, FixedStepsPerSecondDoNotDependOnTheFrameRate) {
  for (const float fixedStep : {0.02f, 1.0f / 60.0f, 0.01f}) {
    for (const int fps : {30, 60, 144}) {
      World w;
      w.time().fixedDeltaTime = fixedStep;
      auto* c = w.CreateObject("c")->AddComponent<StepCounter>();
      for (int i = 0; i < fps * 10; ++i) w.Tick(1.0 / fps);
      SCOPED_TRACE(testing::Message() << "fps " << fps << " step " << fixedStep);
      const int expected = static_cast<int>(std::lround(10.0 / fixedStep));
      EXPECT_NEAR(c->fixedSteps, expected, 1);
      EXPECT_EQ(c->frames, fps * 10);
      EXPECT_NEAR(w.time().time, 10.0, 1e-3);
    }
  }
}

TEST(CoreTime, TimeScaleAndMaximumFrameTime) {
  World w;
  w.time().fixedDeltaTime = 0.02f;
  auto* c = w.CreateObject("c")->AddComponent<StepCounter>();
  w.time().timeScale = 0.5f;
  for (int i = 0; i < 60; ++i) w.Tick(1.0 / 60);
  EXPECT_NEAR(w.time().time, 0.5, 1e-4);
  EXPECT_NEAR(w.time().unscaledTime, 1.0, 1e-4);
  EXPECT_NEAR(c->fixedSteps, 25, 1);

  // Paused: no game time, no fixed steps, but frames and real time go on.
  w.time().timeScale = 0.0f;
  const int stepsBefore = c->fixedSteps;
  const double timeBefore = w.time().time;
  for (int i = 0; i < 30; ++i) w.Tick(1.0 / 60);
  EXPECT_EQ(c->fixedSteps, stepsBefore);
  EXPECT_EQ(w.time().time, timeBefore);
  EXPECT_FLOAT_EQ(w.time().deltaTime, 0.0f);
  EXPECT_NEAR(w.time().unscaledDeltaTime, 1.0f / 60, 1e-6);

  // A 5 s hitch is capped by the maximum frame time.
  w.time().timeScale = 1.0f;
  w.time().maximumDeltaTime = 0.1f;
  const int before = c->fixedSteps;
  w.Tick(5.0);
  EXPECT_FLOAT_EQ(w.time().deltaTime, 0.1f);
  EXPECT_EQ(c->fixedSteps - before, 5);
  EXPECT_NEAR(w.time().realtimeSinceStartup, 1.5 + 5.0, 1e-6);
}

TEST(CoreTime, FrameCountAndLevelTime) {
  World w;
  for (int i = 0; i < 10; ++i) w.Tick(0.1);
  EXPECT_EQ(w.time().frameCount, 10);
  EXPECT_NEAR(w.time().timeSinceLevelLoad, 1.0, 1e-6);
  w.ResetLevelTime();
  w.Tick(0.1);
  EXPECT_NEAR(w.time().timeSinceLevelLoad, 0.1, 1e-6);
  EXPECT_EQ(&Now(), &w.time());
}

// The end-of-mission slow motion: each frame the time scale drops by the
// real frame time times a speed, and the physics step follows it (step =
// scale × the normal step), down to 0. Fixed steps keep pace with game time
// (never ahead of it by more than a step) however small the step gets, and
// a routine waiting on real time still runs.
TEST(CoreTime, SlowMotionRunDownWithAShrinkingFixedStep) {
  for (const float speed : {0.5f, 1.0f / 3.0f, 50.0f}) {
    SCOPED_TRACE(testing::Message() << "speed " << speed);
    World w;
    auto* c = w.CreateObject("c")->AddComponent<StepCounter>();
    const float normalStep = w.time().fixedDeltaTime;
    int frames = 0;
    while (w.time().timeScale > 0.0f && frames < 10000) {
      w.Tick(1.0 / 60.0);
      ++frames;
      w.time().timeScale = std::max(0.0f, w.time().timeScale - w.time().unscaledDeltaTime * speed);
      w.time().fixedDeltaTime = w.time().timeScale * normalStep;
      EXPECT_LE(w.time().fixedTime, w.time().time + 1e-6);
    }
    const int stepsBefore = c->fixedSteps;
    w.Tick(1.0 / 60.0);  // paused: no game time, no fixed steps
    EXPECT_EQ(c->fixedSteps, stepsBefore);
    w.time().timeScale = 1.0f;
    w.time().fixedDeltaTime = normalStep;
    w.Tick(0.02);
    EXPECT_EQ(c->fixedSteps, stepsBefore + 1);
  }
  // A very small step: as many steps as game time asks, not more.
  World w;
  auto* c = w.CreateObject("c")->AddComponent<StepCounter>();
  w.time().timeScale = 1e-4f;
  w.time().fixedDeltaTime = 1e-7f;
  for (int i = 0; i < 10; ++i) w.Tick(0.02);
  EXPECT_NEAR(c->fixedSteps, 200, 2);
  EXPECT_LE(w.time().fixedTime, w.time().time + 1e-7);
}

namespace {
// Records which phases ran, so the timing's rows can be checked against them.
class PhaseSystem : public EngineSystem {
 public:
  explicit PhaseSystem(int order) : order_(order) {}
  int Order() const override { return order_; }
  void FixedStep(World&, float) override { ++steps; }
  int steps = 0;

 private:
  int order_;
};
}  // namespace

// The profiling hook: off by default; handed a FrameTiming, each frame fills
// one row per system in the systems' order and counts the fixed steps, and the
// phases add up to no more than the whole frame.
TEST(CoreTime, FrameTimingIsFilledOnlyWhenAsked) {
  World w;
  w.time().fixedDeltaTime = 0.02f;
  auto* late = w.AddSystem(std::make_unique<PhaseSystem>(50));
  auto* early = w.AddSystem(std::make_unique<PhaseSystem>(-50));
  World::FrameTiming timing;
  timing.fixedSteps = -1;
  w.Tick(0.05);
  EXPECT_EQ(timing.fixedSteps, -1) << "nothing is filled without SetFrameTiming";

  w.SetFrameTiming(&timing);
  w.Tick(0.05);
  const int steps = early->steps;
  w.Tick(0.05);
  EXPECT_EQ(timing.fixedSteps, early->steps - steps);
  ASSERT_EQ(timing.systems.size(), 2u);
  EXPECT_EQ(timing.systems[0].system, early);
  EXPECT_EQ(timing.systems[1].system, late);
  const double phases = timing.beginFrame + timing.fixedComponents + timing.fixedSystems + timing.fixedRoutines +
                        timing.update + timing.routines + timing.animation + timing.lateUpdate + timing.render +
                        timing.endOfFrame;
  EXPECT_GE(timing.total, 0.0);
  EXPECT_LE(phases, timing.total + 1e-6);

  w.SetFrameTiming(nullptr);
  timing.fixedSteps = -1;
  w.Tick(0.05);
  EXPECT_EQ(timing.fixedSteps, -1) << "handing back nullptr switches the timing off";
}
