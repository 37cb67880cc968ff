// The lifecycle when game code changes the scene from inside its own
// callbacks and routines: enabling, disabling, destroying and reparenting
// while the world is iterating, and routines that outlive their owners'
// callbacks. Run under AddressSanitizer these catch use-after-free.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/SceneFixture.h"

using namespace engine;

namespace {

// A component whose callbacks run whatever the test puts in them, and which
// counts what it received.
class Hook : public Component {
 public:
  std::function<void(Hook&)> onAwake, onEnable, onStart, onUpdate, onFixed, onDisable, onDestroy;
  int awakes = 0, enables = 0, starts = 0, updates = 0, fixeds = 0, disables = 0, destroys = 0;
  void Awake() override { ++awakes; if (onAwake) onAwake(*this); }
  void OnEnable() override { ++enables; if (onEnable) onEnable(*this); }
  void Start() override { ++starts; if (onStart) onStart(*this); }
  void Update() override { ++updates; if (onUpdate) onUpdate(*this); }
  void FixedUpdate() override { ++fixeds; if (onFixed) onFixed(*this); }
  void OnDisable() override { ++disables; if (onDisable) onDisable(*this); }
  void OnDestroy() override { ++destroys; if (onDestroy) onDestroy(*this); }
};

Routine TouchOwnerEveryFrame(Hook& owner, int& ticks) {
  for (;;) {
    co_await NextFrame();
    ++ticks;
    ++owner.updates;  // reads the owner: a use-after-free if it is gone
  }
}

Routine WaitFor(RoutineHandle other, bool& resumed) {
  co_await other;
  resumed = true;
}

Routine Forever() {
  for (;;) co_await NextFrame();
}

// Counts live routine frames: the local's destructor runs when the frame is freed.
struct Alive {
  int& live;
  explicit Alive(int& n) : live(n) { ++live; }
  ~Alive() { --live; }
};

Routine ForeverCounted(int& live) {
  Alive alive(live);
  for (;;) co_await NextFrame();
}

Routine ChildMarks(int& childSteps) {
  for (;;) {
    ++childSteps;
    co_await NextFrame();
  }
}

Routine ParentOf(int& childSteps, bool& parentResumed) {
  co_await ChildMarks(childSteps);
  parentResumed = true;
}

Routine InstantChild(int& ran) {
  ++ran;
  co_return;
}

Routine ParentOfInstantChild(int& ran, long& resumedFrame) {
  co_await InstantChild(ran);
  resumedFrame = Now().frameCount;
}

Routine DeactivatesThenAwaitsChild(GameObject& self, int& ran) {
  self.SetActive(false);
  co_await InstantChild(ran);  // never started: the routine is already stopped
}

class CoreReentrancy : public testing_support::SceneFixture {
 protected:
  void SetUp() override { SetFrameTime(0.02); }
  Hook& Make(const std::string& name, Transform* parent = nullptr) {
    return *world().CreateObject(name, parent)->AddComponent<Hook>();
  }
};

}  // namespace

// A component that starts a routine on itself from OnDisable or OnDestroy
// while its object is being destroyed must not leave that routine running on
// freed memory.
TEST_F(CoreReentrancy, RoutinesStartedWhileBeingDestroyedDoNotOutliveTheOwner) {
  int ticks = 0;
  for (const bool fromDestroy : {false, true}) {
    Hook& h = Make("dying");
    auto start = [&ticks](Hook& self) { self.StartRoutine(TouchOwnerEveryFrame(self, ticks)); };
    (fromDestroy ? h.onDestroy : h.onDisable) = start;
    world().Destroy(&h.gameObject());
    Step();
    EXPECT_EQ(world().RoutineCount(), 0u);
    Step(3);
    EXPECT_EQ(ticks, 0);
  }
}

// A child that detaches itself from its dying parent during OnDisable makes
// the parent's child list shrink mid-walk; the sibling after it must still
// get its OnDisable/OnDestroy, and must not keep updating after it is freed.
TEST_F(CoreReentrancy, ChildLeavingItsDyingParentDoesNotHideItsSibling) {
  Hook& parent = Make("parent");
  Hook& leaver = Make("leaver", &parent.transform());
  Hook& sibling = Make("sibling", &parent.transform());
  int ticks = 0;
  sibling.StartRoutine(TouchOwnerEveryFrame(sibling, ticks));
  leaver.onDisable = [](Hook& self) { self.transform().SetParent(nullptr); };
  int siblingDestroys = 0;
  sibling.onDestroy = [&siblingDestroys](Hook&) { ++siblingDestroys; };
  Step();
  world().Destroy(&parent.gameObject());
  Step();
  EXPECT_EQ(siblingDestroys, 1);
  const int ticksAfterDestroy = ticks;
  Step(3);
  EXPECT_EQ(ticks, ticksAfterDestroy);
  EXPECT_EQ(world().RoutineCount(), 0u);
}

// Same during deactivation: a child leaving in OnDisable must not leave its
// sibling active (and updating) under an inactive parent.
TEST_F(CoreReentrancy, ChildLeavingDuringDeactivationDoesNotHideItsSibling) {
  Hook& parent = Make("parent");
  Hook& leaver = Make("leaver", &parent.transform());
  Hook& sibling = Make("sibling", &parent.transform());
  leaver.onDisable = [](Hook& self) { self.transform().SetParent(nullptr); };
  Step();
  parent.gameObject().SetActive(false);
  EXPECT_FALSE(sibling.gameObject().ActiveInHierarchy());
  EXPECT_EQ(sibling.disables, 1);
  const int updates = sibling.updates;
  Step(2);
  EXPECT_EQ(sibling.updates, updates);
}

// OnDisable pairs with OnEnable: a component that switches itself off in
// Awake never got OnEnable, so it gets no OnDisable either; one that switches
// itself off in OnEnable gets both.
TEST_F(CoreReentrancy, OnDisableOnlyFollowsOnEnable) {
  struct Case {
    bool inBatch;
    bool fromAwake;
    int enables, disables;
  };
  const Case cases[] = {{false, true, 0, 0}, {true, true, 0, 0}, {false, false, 1, 1}, {true, false, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.inBatch ? "batch " : "") + (c.fromAwake ? "Awake" : "OnEnable"));
    Hook* h = nullptr;
    // The hook goes on an inactive object, so its callbacks run when the
    // object is activated: inside the batch, or after it.
    auto tmpl = [&](World& w) {
      GameObject* go = w.CreateObject("o");
      go->SetActive(false);
      h = go->AddComponent<Hook>();
      auto off = [](Hook& self) { self.SetEnabled(false); };
      (c.fromAwake ? h->onAwake : h->onEnable) = off;
      if (c.inBatch) go->SetActive(true);
      return go;
    };
    GameObject* go = world().Instantiate(tmpl);
    if (!c.inBatch) go->SetActive(true);
    EXPECT_EQ(h->awakes, 1);
    EXPECT_EQ(h->enables, c.enables);
    EXPECT_EQ(h->disables, c.disables);
    Step();
    EXPECT_EQ(h->updates, 0);
    EXPECT_EQ(h->starts, 0);
    h->onAwake = h->onEnable = nullptr;
    h->SetEnabled(true);
    EXPECT_EQ(h->enables, c.enables + 1);
    Step();
    EXPECT_EQ(h->starts, 1);
    EXPECT_EQ(h->updates, 1);
    world().DestroyImmediate(go);
  }
}

// Adding, enabling, disabling and destroying components of other objects
// from inside Update and FixedUpdate: newcomers start next frame, removed
// ones stop at once, nothing runs after it is freed.
TEST_F(CoreReentrancy, ChangingOtherComponentsDuringTheFrame) {
  Hook& a = Make("a");
  Hook& b = Make("b");
  Hook& c = Make("c");
  Hook* added = nullptr;
  a.onUpdate = [&](Hook& self) {
    if (self.updates == 1) {
      added = self.gameObject().AddComponent<Hook>();
      b.SetEnabled(false);
      world().DestroyImmediate(&c.gameObject());
    }
  };
  Step();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->awakes, 1);
  EXPECT_EQ(added->updates, 0);  // joins next frame, after its Start
  EXPECT_EQ(b.disables, 1);
  Step();
  EXPECT_EQ(added->starts, 1);
  EXPECT_EQ(added->updates, 1);
  // Destroy during FixedUpdate, twice, plus the object itself: one OnDestroy.
  b.SetEnabled(true);
  b.onFixed = [&](Hook& self) {
    world().Destroy(&self);
    world().Destroy(&self);
    world().Destroy(&self.gameObject());
    world().Destroy(&self.gameObject());
  };
  Step();
  EXPECT_EQ(world().Find("b"), nullptr);
  EXPECT_EQ(world().ObjectCount(), 1u);
}

// Destroying a parent and its child in the same frame, in either order, and
// destroying an object whose OnDestroy destroys another one.
TEST_F(CoreReentrancy, DestroyParentAndChildInOneFrame) {
  for (const bool childFirst : {false, true}) {
    Hook& p = Make("p");
    Hook& ch = Make("ch", &p.transform());
    Hook& other = Make("other");
    int destroys = 0;
    p.onDestroy = [&](Hook&) {
      ++destroys;
      world().Destroy(&other.gameObject());
    };
    ch.onDestroy = [&](Hook&) { ++destroys; };
    other.onDestroy = [&](Hook&) { ++destroys; };
    Step();
    if (childFirst) world().Destroy(&ch.gameObject());
    world().Destroy(&p.gameObject());
    if (!childFirst) world().Destroy(&ch.gameObject());
    Step();
    EXPECT_EQ(destroys, 3);
    EXPECT_EQ(world().ObjectCount(), 0u);
  }
}

// Instantiate inside Awake builds the new tree at once, with its own Awake
// before its Start.
TEST_F(CoreReentrancy, InstantiateInsideAwake) {
  Hook* inner = nullptr;
  Build([&](World& w) {
    Hook* outer = w.CreateObject("outer")->AddComponent<Hook>();
    outer->onAwake = [&](Hook& self) {
      inner = self.world().Instantiate([](World& w2) {
        GameObject* go = w2.CreateObject("inner");
        go->AddComponent<Hook>();
        return go;
      })->GetComponent<Hook>();
    };
  });
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->awakes, 1);
  EXPECT_EQ(inner->enables, 1);
  Step();
  EXPECT_EQ(inner->starts, 1);
  EXPECT_EQ(inner->updates, 1);
}

// Stopping a routine that awaits a child stops the child too; a routine may
// stop itself from inside; a routine awaiting another object's routine
// resumes when that object is destroyed.
TEST_F(CoreReentrancy, StoppingParentsChildrenAndThemselves) {
  Hook& h = Make("h");
  int childSteps = 0;
  bool parentResumed = false;
  RoutineHandle parent = h.StartRoutine(ParentOf(childSteps, parentResumed));
  Step(2);
  EXPECT_EQ(childSteps, 3);
  h.StopRoutine(parent);
  Step(3);
  EXPECT_EQ(childSteps, 3);
  EXPECT_FALSE(parentResumed);
  EXPECT_EQ(world().RoutineCount(), 0u);

  Hook& other = Make("other");
  RoutineHandle forever = other.StartRoutine(Forever());
  bool resumed = false;
  h.StartRoutine(WaitFor(forever, resumed));
  Step(2);
  EXPECT_FALSE(resumed);
  world().Destroy(&other.gameObject());
  Step(2);
  EXPECT_TRUE(resumed);
}

// A child that ends without waiting is part of its parent's step: the parent
// goes on in the same frame.
TEST_F(CoreReentrancy, ChildThatEndsAtOnceDoesNotCostAFrame) {
  Hook& h = Make("h");
  int ran = 0;
  long resumedFrame = -1;
  h.StartRoutine(ParentOfInstantChild(ran, resumedFrame));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(resumedFrame, world().time().frameCount);
}

// A routine that deactivates its own object and then awaits a child: the
// child is never started and its frame is freed (LeakSanitizer checks).
TEST_F(CoreReentrancy, StoppedRoutineFreesItsPendingChild) {
  Hook& h = Make("h");
  int ran = 0;
  h.StartRoutine(DeactivatesThenAwaitsChild(h.gameObject(), ran));
  Step();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(world().RoutineCount(), 0u);
}

// Routines started from OnDestroy while the world itself is torn down are
// freed with it (LeakSanitizer checks).
TEST(CoreReentrancyTeardown, RoutinesStartedDuringTeardownAreFreed) {
  int live = 0;
  auto world = std::make_unique<World>();
  Hook* leaving = world->CreateObject("leaving")->AddComponent<Hook>();
  Hook* manager = world->CreateObject("manager")->AddComponent<Hook>();
  leaving->onDestroy = [manager, &live](Hook&) { manager->StartRoutine(ForeverCounted(live)); };
  manager->onDestroy = [leaving, &live](Hook&) { leaving->StartRoutine(ForeverCounted(live)); };
  world->Tick(0.02);
  world.reset();
  EXPECT_EQ(live, 0);
}

// Deactivating an object later in the update order from an earlier Update:
// it gets no Update that frame; reactivated, it resumes the next frame with
// no second Awake or Start.
TEST_F(CoreReentrancy, DeactivatedDuringUpdateGetsNoUpdate) {
  Hook& a = Make("a");
  Hook& b = Make("b");
  Step();
  const int bUpdates = b.updates;
  a.onUpdate = [&](Hook&) { b.gameObject().SetActive(false); };
  Step();
  EXPECT_EQ(b.updates, bUpdates);
  EXPECT_EQ(b.disables, 1);
  a.onUpdate = [&](Hook&) { b.gameObject().SetActive(true); };
  Step();
  EXPECT_EQ(b.enables, 2);
  Step();
  EXPECT_EQ(b.updates, bUpdates + 1);
  EXPECT_EQ(b.awakes, 1);
  EXPECT_EQ(b.starts, 1);
}

// A scene whose build asks for another scene: the second loads additively
// over the following frames and its objects belong to it, while a scene
// built directly inside another build keeps its own name too.
TEST_F(CoreReentrancy, SceneLoadRequestedDuringASceneBuild) {
  std::shared_ptr<SceneLoad> load;
  World::RegisterScene("ReentrantInner", [](World& w) { w.CreateObject("innerObject"); });
  World::RegisterScene("ReentrantNested", [](World& w) { w.CreateObject("nestedObject"); });
  World::RegisterScene("ReentrantOuter", [&load](World& w) {
    w.CreateObject("outerBefore");
    load = w.LoadSceneAdditive("ReentrantInner");
    w.BuildScene("ReentrantNested");
    w.CreateObject("outerAfter");
  });
  ASSERT_TRUE(world().BuildScene("ReentrantOuter"));
  ASSERT_TRUE(load);
  EXPECT_FALSE(load->isDone);
  EXPECT_EQ(world().Find("outerAfter")->SceneName(), "ReentrantOuter");
  EXPECT_EQ(world().Find("nestedObject")->SceneName(), "ReentrantNested");
  EXPECT_TRUE(StepUntil([&] { return load->isDone; }, 5));
  ASSERT_NE(world().Find("innerObject"), nullptr);
  EXPECT_EQ(world().Find("innerObject")->SceneName(), "ReentrantInner");
  EXPECT_TRUE(world().IsSceneLoaded("ReentrantInner"));
}

namespace {
Routine StopsItself(RoutineHandle& self, int& steps) {
  for (;;) {
    ++steps;
    if (steps == 2) World::Current()->StopRoutine(self.Id());
    co_await NextFrame();
  }
}

Routine ChildStoppingParent(RoutineHandle& parent, int& childSteps) {
  for (;;) {
    ++childSteps;
    if (childSteps == 2) World::Current()->StopRoutine(parent.Id());
    co_await NextFrame();
  }
}

Routine ParentStoppedByChild(RoutineHandle& parent, int& childSteps, bool& resumed) {
  co_await ChildStoppingParent(parent, childSteps);
  resumed = true;
}
}  // namespace

// A routine that stops itself runs to its next wait and no further; a child
// that stops its parent ends the parent (and with it itself).
TEST_F(CoreReentrancy, RoutineStoppingItselfOrItsParent) {
  Hook& h = Make("h");
  RoutineHandle self;
  int steps = 0;
  self = h.StartRoutine(StopsItself(self, steps));
  Step(4);
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(self.IsRunning());

  RoutineHandle parent;
  int childSteps = 0;
  bool resumed = false;
  parent = h.StartRoutine(ParentStoppedByChild(parent, childSteps, resumed));
  Step(4);
  EXPECT_EQ(childSteps, 2);
  EXPECT_FALSE(resumed);
  EXPECT_FALSE(parent.IsRunning());
  EXPECT_EQ(world().RoutineCount(), 0u);
}

// A child that destroys its sibling at once while the parent is being
// deactivated or destroyed: the walk over the children must not touch the
// freed sibling.
TEST_F(CoreReentrancy, ChildDestroyingItsSiblingDuringTheParentsWalk) {
  for (const bool destroyParent : {false, true}) {
    SCOPED_TRACE(destroyParent ? "destroy" : "deactivate");
    Hook& parent = Make("parent");
    Hook& first = Make("first", &parent.transform());
    Make("second", &parent.transform());
    first.onDisable = [this](Hook&) {
      if (GameObject* s = world().FindIncludingInactive("second")) world().DestroyImmediate(s);
    };
    Step();
    if (destroyParent) {
      world().Destroy(&parent.gameObject());
    } else {
      parent.gameObject().SetActive(false);
    }
    Step();
    EXPECT_EQ(world().FindIncludingInactive("second"), nullptr);
    if (!destroyParent) world().DestroyImmediate(&parent.gameObject());
    EXPECT_EQ(world().ObjectCount(), 0u);
  }
}

// Destroyed before its first frame, from its own Awake or OnEnable or right
// after creation: never started, never updated, yet its OnDisable pairs
// with its OnEnable and OnDestroy comes once.
TEST_F(CoreReentrancy, DestroyedBeforeItsFirstFrameNeverStarts) {
  for (int when = 0; when < 3; ++when) {
    SCOPED_TRACE(when);
    Hook* h = nullptr;
    world().Instantiate([&](World& w) {
      GameObject* go = w.CreateObject("o");
      h = go->AddComponent<Hook>();
      if (when == 0) h->onAwake = [](Hook& self) { self.world().Destroy(&self); };
      if (when == 1) h->onEnable = [](Hook& self) { self.world().Destroy(&self.gameObject()); };
      return go;
    });
    if (when == 2) world().Destroy(&h->gameObject());
    int starts = -1, updates = -1, enables = -1, disables = -1, destroys = -1;
    h->onDestroy = [&](Hook& self) {
      starts = self.starts;
      updates = self.updates;
      enables = self.enables;
      disables = self.disables;
      destroys = self.destroys;
    };
    Step();
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(disables, enables);
    EXPECT_EQ(destroys, 1);
    if (when == 0) world().DestroyImmediate(world().FindIncludingInactive("o"));
    EXPECT_EQ(world().ObjectCount(), 0u);
  }
}
