// Routines: every wait, one step per frame, real-time waits while paused,
// children, and stopping with the owner.
#include <gtest/gtest.h>

#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
class Host : public Component {};

// Timeline of labels and the frame each was reached in. The routines take it by reference, so it
// has to outlive every routine still waiting on it.
struct Trace {
  std::vector<std::pair<std::string, long>> marks;  // label, frame
  void Mark(const std::string& label) { marks.emplace_back(label, Now().frameCount); }
  // Gives the frame of the first mark with this label, or -1 if there is none. Frame 0 is a valid
  // answer for code that runs at start, so "not reached yet" needs a value below it.
  long FrameOf(const std::string& label) const {
    for (auto& m : marks)
      if (m.first == label) return m.second;
    return -1;
  }
};

// Goes through the waits in a fixed order, each starting in the frame the previous one ended, so
// the expected frames in the test add up along the way. Both parameters are references to the
// test's locals, and the predicates read the flag's current value when they are evaluated.
Routine AllWaits(Trace& t, bool& flag) {
  t.Mark("start");
  co_await NextFrame();
  t.Mark("next");
  co_await WaitFrames(3);
  t.Mark("frames");
  co_await WaitSeconds(0.5);
  t.Mark("seconds");
  co_await WaitUntil([&] { return flag; });
  t.Mark("until");
  co_await WaitWhile([&] { return flag; });
  t.Mark("while");
  co_await NextFixedStep();
  t.Mark("fixed");
}

Routine Child(Trace& t) {
  t.Mark("child-start");
  co_await WaitFrames(2);
  t.Mark("child-end");
}

Routine Parent(Trace& t) {
  co_await Child(t);
  t.Mark("parent-after-child");
}

Routine Forever(int& counter) {
  for (;;) {
    // Counts before waiting, so the counter is already 1 when StartRoutine returns.
    ++counter;
    co_await NextFrame();
  }
}

Routine RealTimeWait(Trace& t) {
  co_await WaitRealSeconds(0.5);
  t.Mark("real");
}

Routine GameTimeWait(Trace& t) {
  co_await WaitSeconds(0.5);
  t.Mark("game");
}

class CoreRoutines : public testing_support::SceneFixture {
 protected:
  // With 0.1 s frames a wait of 0.5 s is 5 frames.
  void SetUp() override { SetFrameTime(0.1); }
  Host& MakeHost() { return *world().CreateObject("host")->AddComponent<Host>(); }
};
}  // namespace

TEST_F(CoreRoutines, EveryWaitResumesWhenDue) {
  Host& host = MakeHost();
  Trace t;
  bool flag = false;
  host.StartRoutine(AllWaits(t, flag));
  EXPECT_EQ(t.FrameOf("start"), 0);  // runs at once up to the first wait
  Step();
  EXPECT_EQ(t.FrameOf("next"), 1);
  Step(3);
  EXPECT_EQ(t.FrameOf("frames"), 4);
  Step(4);
  EXPECT_EQ(t.FrameOf("seconds"), -1);  // 0.4 s of 0.5
  // The wait began in frame 4 and is due in frame 4 + 5 = 9. These two steps end in frame 10, so
  // the mark also shows that it did not resume late.
  Step(2);
  EXPECT_EQ(t.FrameOf("seconds"), 9);  // frame 10 has run too
  Step(5);
  EXPECT_EQ(t.FrameOf("until"), -1);
  flag = true;
  Step();
  EXPECT_EQ(t.FrameOf("until"), 16);
  // The flag is still true through frames 17 and 18, which holds WaitWhile. Clearing it lets the
  // routine go on in frame 19.
  Step(2);
  EXPECT_EQ(t.FrameOf("while"), -1);
  flag = false;
  Step();
  EXPECT_EQ(t.FrameOf("while"), 19);
  Step();
  EXPECT_EQ(t.FrameOf("fixed"), 20);
  EXPECT_EQ(world().RoutineCount(), 0u);
}

TEST_F(CoreRoutines, AtMostOneStepPerFrame) {
  Host& host = MakeHost();
  int counter = 0;
  host.StartRoutine(Forever(counter));
  Step(10);
  EXPECT_EQ(counter, 11);  // the first step at start, then one per frame
}

TEST_F(CoreRoutines, ChildRoutinesAndHandles) {
  Host& host = MakeHost();
  Trace t;
  RoutineHandle h = host.StartRoutine(Parent(t));
  EXPECT_TRUE(h.IsRunning());
  EXPECT_EQ(t.FrameOf("child-start"), 0);
  // The child starts inside the parent's start, in frame 0, and its two-frame wait ends in frame
  // 2. The parent goes on one frame after the child has finished, in frame 3.
  Step(2);
  EXPECT_EQ(t.FrameOf("child-end"), 2);
  Step();
  EXPECT_EQ(t.FrameOf("parent-after-child"), 3);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(CoreRoutines, RealTimeWaitsAdvanceWhilePaused) {
  Host& host = MakeHost();
  Trace t;
  host.StartRoutine(RealTimeWait(t));
  host.StartRoutine(GameTimeWait(t));
  world().time().timeScale = 0.0f;
  Step(10);
  EXPECT_GE(t.FrameOf("real"), 5);
  EXPECT_EQ(t.FrameOf("game"), -1);
  world().time().timeScale = 1.0f;
  // Game time stood still for ten frames, so the whole 0.5 s is left and runs over frames 11 to
  // 15. The sixth step leaves one frame to spare.
  Step(6);
  EXPECT_GE(t.FrameOf("game"), 15);
}

// A wait of whole frames' worth of time takes that many frames, wherever the
// clock stands: the sums of a frame time that binary floating point cannot
// hold exactly must not cost a frame more (a level entry's waits at 60 fps).
TEST_F(CoreRoutines, TimedWaitsOfWholeFramesTakeExactlyThatMany) {
  struct Case {
    double frameSeconds;
    int framesBefore;
    long expectedFrames;
  };
  // The 0.5 s waits give 0.5 × 60 = 30, 0.5 × 30 = 15 and 0.5 / 0.1 = 5 frames. All cases run in
  // the same world, so the clock carries on from one to the next.
  for (const Case c : {Case{1.0 / 60, 0, 30}, Case{1.0 / 60, 271, 30}, Case{1.0 / 60, 4000, 30},
                       Case{1.0 / 30, 333, 15}, Case{0.1, 7, 5}}) {
    SetFrameTime(c.frameSeconds);
    Step(c.framesBefore);
    Host& host = MakeHost();
    Trace t;
    const long start = Now().frameCount;
    host.StartRoutine(RealTimeWait(t));
    host.StartRoutine(GameTimeWait(t));
    // Runs exactly the expected number of frames. A wait that is late by even one leaves its label
    // unmarked, and the -1 from FrameOf then fails the comparison.
    Step(static_cast<int>(c.expectedFrames));
    EXPECT_EQ(t.FrameOf("real") - start, c.expectedFrames) << c.frameSeconds << " s after " << c.framesBefore;
    EXPECT_EQ(t.FrameOf("game") - start, c.expectedFrames) << c.frameSeconds << " s after " << c.framesBefore;
    // Deactivation stops any routine still waiting, which would otherwise keep a reference to this
    // iteration's Trace after it is gone.
    host.gameObject().SetActive(false);
  }
}

TEST_F(CoreRoutines, StoppedWhenTheObjectIsDeactivatedOrDestroyed) {
  Host& host = MakeHost();
  int a = 0, b = 0;
  host.StartRoutine(Forever(a));
  RoutineHandle hb = host.StartRoutine(Forever(b));
  Step(2);
  host.StopRoutine(hb);
  Step(2);
  // One step at start and two before the stop make 3. The two frames after StopRoutine add
  // nothing, while the other routine on the same host goes on.
  EXPECT_EQ(b, 3);
  host.gameObject().SetActive(false);
  const int frozen = a;
  Step(3);
  EXPECT_EQ(a, frozen);
  host.gameObject().SetActive(true);
  Step(3);
  EXPECT_EQ(a, frozen);  // not restarted by reactivation
  EXPECT_EQ(world().RoutineCount(), 0u);

  int c = 0;
  host.StartRoutine(Forever(c));
  world().Destroy(&host.gameObject());
  Step(3);
  EXPECT_EQ(c, 2);  // one more step in the frame the destroy was asked, none after
  EXPECT_EQ(world().RoutineCount(), 0u);
}

TEST_F(CoreRoutines, RoutineThatDeactivatesItsOwnObject) {
  Host& host = MakeHost();
  int after = 0;
  // The lambda captures nothing, because a coroutine's captures live in the closure object and not
  // in the coroutine frame. What it needs comes in as parameters.
  auto self = [](Host& h, int& after) -> Routine {
    co_await NextFrame();
    h.gameObject().SetActive(false);
    co_await NextFrame();
    ++after;
  };
  host.StartRoutine(self(host, after));
  Step(4);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(world().RoutineCount(), 0u);
}

TEST_F(CoreRoutines, StartOnInactiveObjectIsRefused) {
  Host& host = MakeHost();
  host.gameObject().SetActive(false);
  int counter = 0;
  testing_support::LogCapture logCapture;
  RoutineHandle h = host.StartRoutine(Forever(counter));
  // A refused start returns a handle that tests false, and the body does not run even up to its
  // first wait, or the counter would be 1.
  EXPECT_FALSE(h);
  EXPECT_EQ(counter, 0);
}
