// Callback order and the object lifecycle: creation before start, inactive
// objects silent, deferred destroy, activation rules, transforms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SceneFixture.h"

using namespace engine;

namespace {

// Runs small object trees through frames and compares the callbacks they receive, in order, with
// an expected list. Recorder components write entries such as "a.Awake" through this pointer into
// the fixture's event list. Take hands that list over and empties it, so an expectation covers
// just what happened since the previous Take. The pointer is set before a CoreLifecycle test and
// null after it. The CoreTransform and CoreWorld cases build a World of their own and check poses,
// counters, flags or a static list instead.
std::vector<std::string>* g_events = nullptr;

class Recorder : public Component {
 public:
  explicit Recorder(std::string id) : id_(std::move(id)) {}
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  void OnAnimatorIK(int) override { Log("IK"); }
  // Asks for the per-frame phases outright, so these tests don't depend on the default, which
  // EveryCallbackRunsWithTheDefaultPhases covers.
  unsigned Phases() const override { return kAllPhases; }

 private:
  void Log(const char* what) {
    // Without a list the event is dropped. A component torn down after TearDown could otherwise
    // write into a list that is gone.
    if (g_events) g_events->push_back(id_ + "." + what);
  }
  std::string id_;
};

// Records which objects exist when its Awake runs (a manager looking up another).
class Finder : public Component {
 public:
  void Awake() override { foundOther = world().Find("second") != nullptr; }
  bool foundOther = false;
};

class CoreLifecycle : public testing_support::SceneFixture {
 protected:
  void SetUp() override {
    g_events = &events;
    SetFrameTime(0.02);  // exactly one fixed step per frame
  }
  void TearDown() override { g_events = nullptr; }
  std::vector<std::string> events;
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
};

}  // namespace

// Callbacks run phase by phase across the objects, in creation order within a phase: both Updates
// come before the first IK. Start appears in the first frame alone, ahead of the fixed step.
TEST_F(CoreLifecycle, FrameOrderAndCreationBeforeStart) {
  Build([](World& w) {
    w.CreateObject("a")->AddComponent<Recorder>("a");
    w.CreateObject("b")->AddComponent<Recorder>("b");
  });
  // Every creation step of the batch ran before any enable, and nothing started yet.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable"}));
  Step();
  const std::vector<std::string> frame = Take();
  const std::vector<std::string> expected = {"a.Start",  "b.Start",      "a.FixedUpdate", "b.FixedUpdate",
                                             "a.Update", "b.Update",     "a.IK",          "b.IK",
                                             "a.LateUpdate", "b.LateUpdate"};
  EXPECT_EQ(frame, expected);
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update", "a.IK",
                                              "b.IK", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(CoreLifecycle, AwakeSeesTheWholeBatch) {
  Finder* finder = nullptr;
  Build([&](World& w) {
    // The lookup happens in the Awake of an object made before "second", so it succeeds only if
    // Awake waits until the whole Build function has run.
    finder = w.CreateObject("first")->AddComponent<Finder>();
    w.CreateObject("second");
  });
  EXPECT_TRUE(finder->foundOther);
}

TEST_F(CoreLifecycle, InactiveObjectsGetNoCallbacksUntilActivated) {
  GameObject* parent = nullptr;
  Build([&](World& w) {
    parent = w.CreateObject("parent");
    // Switched off before the child exists, so the child has never been active and even its Awake
    // is held back.
    parent->SetActive(false);
    w.CreateObject("child", &parent->transform())->AddComponent<Recorder>("c");
  });
  Step(3);
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(Find("child"));  // Find sees active objects only
  parent->SetActive(true);
  // There is no Step in between: SetActive itself delivers these two callbacks, while Start waits
  // for the next frame.
  EXPECT_EQ(Take(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  Step();
  EXPECT_EQ(Take().front(), "c.Start");
  parent->SetActive(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnDisable"}));
  Step(2);
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  Step();
  // Awake and Start run once only.
  EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnEnable", "c.FixedUpdate", "c.Update", "c.IK", "c.LateUpdate"}));
}

TEST_F(CoreLifecycle, DisabledComponentSkipsFrameCallbacks) {
  Recorder* r = nullptr;
  Build([&](World& w) { r = w.CreateObject("a")->AddComponent<Recorder>("a"); });
  Step();
  Take();
  r->SetEnabled(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnDisable"}));
  Step();
  EXPECT_TRUE(Take().empty());
  r->SetEnabled(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnEnable"}));
}

TEST_F(CoreLifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
  class SelfDestroyer : public Component {
   public:
    void Update() override {
      world().Destroy(&gameObject());
      *stillThere = world().Find("doomed") != nullptr;
    }
    // Points at a variable of the test, because the component is gone by the time the answer is
    // read.
    bool* stillThere = nullptr;
  };
  bool stillThere = false;
  Ref<GameObject> ref;
  Build([&](World& w) {
    GameObject* go = w.CreateObject("doomed");
    go->AddComponent<SelfDestroyer>()->stillThere = &stillThere;
    w.CreateObject("kid", &go->transform())->AddComponent<Recorder>("kid");
    ref = go;
  });
  Take();
  Step();
  EXPECT_FALSE(ref);
  // The child goes with its parent. The search includes inactive objects, so a child that was
  // merely switched off would still be found.
  EXPECT_EQ(world().FindIncludingInactive("kid"), nullptr);
  const auto ev = Take();
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[ev.size() - 2], "kid.OnDisable");
  EXPECT_EQ(ev.back(), "kid.OnDestroy");
  // The object was still findable in the frame it asked to be destroyed.
  EXPECT_TRUE(stillThere);
}

TEST_F(CoreLifecycle, DestroyingAComponentLeavesTheObject) {
  Recorder* r = nullptr;
  GameObject* go = nullptr;
  Build([&](World& w) {
    go = w.CreateObject("a");
    r = go->AddComponent<Recorder>("a");
  });
  Step();
  Take();
  // Destroying a component is deferred like destroying an object. After the Step r no longer
  // points at a live component, so the checks ask the object.
  world().Destroy(r);
  EXPECT_NE(go->GetComponent<Recorder>(), nullptr);  // still there until the frame ends
  Step();
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(Take().back(), "a.OnDestroy");
}

TEST_F(CoreLifecycle, TemplatesBuildTreesAndFindWorks) {
  struct Marker : Component {};
  // A template is a function that builds a tree and returns its root; Instantiate also takes a
  // pose and a parent for that root.
  Template car = [](World& w) {
    GameObject* root = w.CreateObject("Car");
    w.CreateObject("Body", &root->transform())->AddComponent<Marker>();
    w.CreateObject("Wheel", &root->transform());
    return root;
  };
  GameObject* parent = world().CreateObject("Traffic");
  GameObject* a = world().Instantiate(car, {10, 0, 0}, Quat::Euler(0, 90, 0), &parent->transform());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->transform().Parent(), &parent->transform());
  EXPECT_NEAR(a->transform().Position().x, 10.0f, 1e-5f);
  EXPECT_NE(a->GetComponentInChildren<Marker>(), nullptr);
  // The search upwards begins at the object itself: Body carries the Marker while Car and Traffic
  // have none.
  EXPECT_EQ(a->transform().Find("Body")->gameObject().GetComponentInParent<Marker>(),
            a->transform().Find("Body")->gameObject().GetComponent<Marker>());
  EXPECT_EQ(world().Find("Traffic/Car/Wheel"), &a->transform().Find("Wheel")->gameObject());
  EXPECT_NE(world().FindObjectOfType<Marker>(), nullptr);
  world().Instantiate(car);
  EXPECT_EQ(world().FindObjectsOfType<Marker>().size(), 2u);
}

TEST(CoreTransform, ParentingWithAndWithoutKeepingTheWorldPose) {
  World w;
  GameObject* parent = w.CreateObject("p");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetRotation(Quat::Euler(0, 90, 0));
  GameObject* child = w.CreateObject("c");
  child->transform().SetPosition({0, 0, 5});

  child->transform().SetParent(&parent->transform(), true);
  EXPECT_NEAR(Vec3::Distance(child->transform().Position(), {0, 0, 5}), 0.0f, 1e-4f);
  // (0,0,5) relative to a parent at (10,0,0) facing +X: 5 behind-left... local -X
  EXPECT_NEAR(child->transform().LocalPosition().x, -5.0f, 1e-4f);
  // The world offset from the parent is (0,0,5) - (10,0,0) = (-10,0,5). The parent's forward is +X
  // and its right is -Z, so local z is -10 and local x is -5.
  EXPECT_NEAR(child->transform().LocalPosition().z, -10.0f, 1e-4f);

  // Without keeping the world pose, the local numbers (-5,0,-10) stay as they are and are read
  // against the new parent, or against the world while there is none.
  child->transform().SetParent(nullptr, false);
  child->transform().SetParent(&parent->transform(), false);
  // Local pose kept: the child moves with its new parent.
  EXPECT_NEAR(Vec3::Distance(child->transform().Position(),
                             parent->transform().TransformPoint(child->transform().LocalPosition())),
              0.0f, 1e-4f);

  // Moving the parent moves the child; directions and points convert both ways.
  parent->transform().SetPosition({0, 0, 0});
  parent->transform().SetRotation(Quat::Identity());
  child->transform().SetLocalPosition({1, 2, 3});
  EXPECT_NEAR(Vec3::Distance(child->transform().Position(), {1, 2, 3}), 0.0f, 1e-5f);
  parent->transform().SetLocalScale({2, 2, 2});
  EXPECT_NEAR(Vec3::Distance(child->transform().Position(), {2, 4, 6}), 0.0f, 1e-5f);
  EXPECT_NEAR(Vec3::Distance(parent->transform().InverseTransformPoint({2, 4, 6}), {1, 2, 3}), 0.0f, 1e-5f);
  parent->transform().SetLocalScale({1, 1, 1});
  parent->transform().Rotate(Vec3::Up(), 90, Space::World);
  EXPECT_NEAR(Vec3::Distance(parent->transform().Forward(), Vec3::Right()), 0.0f, 1e-5f);
  EXPECT_NEAR(Vec3::Distance(parent->transform().TransformDirection(Vec3::Forward()), Vec3::Right()), 0.0f, 1e-5f);
  EXPECT_NEAR(Vec3::Distance(parent->transform().InverseTransformDirection(Vec3::Right()), Vec3::Forward()), 0.0f,
              1e-5f);
  // Local-space rotation composes after the current rotation.
  parent->transform().Rotate(Vec3::Right(), 90, Space::Self);
  // The axis is the parent's own right, which after the yaw is -Z. Turning about the world's right
  // would leave a forward of +X where it is, so Down tells the two spaces apart.
  EXPECT_NEAR(Vec3::Distance(parent->transform().Forward(), Vec3::Down()), 0.0f, 1e-5f);
  // A cycle is refused.
  parent->transform().SetParent(&child->transform());
  EXPECT_EQ(parent->transform().Parent(), nullptr);
}

TEST(CoreTransform, ActiveInHierarchyFollowsParents) {
  World w;
  GameObject* a = w.CreateObject("a");
  GameObject* b = w.CreateObject("b", &a->transform());
  a->SetActive(false);
  // The parent does not touch b's own flag. The state in the hierarchy depends on both, so
  // detaching b makes it active without another SetActive.
  EXPECT_TRUE(b->ActiveSelf());
  EXPECT_FALSE(b->ActiveInHierarchy());
  b->transform().SetParent(nullptr);
  EXPECT_TRUE(b->ActiveInHierarchy());
}

TEST(CoreWorld, EveryCallbackRunsWithTheDefaultPhases) {
  // No Phases() override: "all" must include every phase, the IK pass too.
  struct Plain : Component {
    void FixedUpdate() override { ++fixed; }
    void Update() override { ++updates; }
    void LateUpdate() override { ++late; }
    void OnAnimatorIK(int) override { ++ik; }
    int fixed = 0, updates = 0, late = 0, ik = 0;
  };
  World w;
  // Matches the length of a Tick, so three ticks give three fixed steps as well.
  w.time().fixedDeltaTime = 0.02f;
  auto* plain = w.CreateObject("plain")->AddComponent<Plain>();
  for (int i = 0; i < 3; ++i) w.Tick(0.02);
  EXPECT_EQ(plain->fixed, 3);
  EXPECT_EQ(plain->updates, 3);
  EXPECT_EQ(plain->late, 3);
  EXPECT_EQ(plain->ik, 3);
  // The comparison is exact: a phase added to the default set fails here until it is listed too.
  EXPECT_EQ(plain->Phases(), unsigned(Component::kFixedUpdate | Component::kUpdate | Component::kLateUpdate |
                                      Component::kAnimatorIK));
}

TEST(CoreWorld, QuitNoticeAndSystemsTornDownNewestFirst) {
  // A local class can't use the function's ordinary variables, so the list is static. It is
  // cleared because a static keeps its contents if the test runs again.
  static std::vector<std::string> order;
  order.clear();
  struct Named : EngineSystem {
    explicit Named(std::string n) : name(std::move(n)) {}
    ~Named() override { order.push_back(name); }
    std::string name;
  };
  struct Window : Named {
    Window() : Named("window") {}
  };
  struct Renderer : Named {
    Renderer() : Named("renderer") {}
  };
  struct QuitCounter : Component {
    void OnApplicationQuit() override { ++quits; }
    int quits = 0;
  };
  {
    // The inner block ends the World before the teardown order is checked. The quit count has to
    // be read inside it, while q still exists.
    World w;
    w.AddSystem(std::make_unique<Window>());
    w.AddSystem(std::make_unique<Renderer>());
    auto* q = w.CreateObject("q")->AddComponent<QuitCounter>();
    w.CreateObject("off")->SetActive(false);
    w.Tick(0.016);
    w.SendApplicationQuit();
    EXPECT_EQ(q->quits, 1);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"renderer", "window"}));
}

TEST(CoreWorld, ComponentsPastOnDestroyHearNoMoreEvents) {
  // A renderer-like component announces "invisible" to its siblings while its
  // object is torn down; a sibling already destroyed must not hear it.
  struct Probe : Component {
    void OnBecameInvisible() override {
      // Hearing the event while still alive is fine; what counts is one that arrives after
      // OnDestroy.
      if (destroyed) *late = true;
    }
    void OnDestroy() override { destroyed = true; }
    bool destroyed = false;
    bool* late = nullptr;
  };
  struct Announcer : Component {
    void OnDisable() override {
      gameObject().ForEachEnabledComponent([](Component& c) { c.OnBecameInvisible(); });
    }
  };
  bool late = false;
  World w;
  GameObject* go = w.CreateObject("car");
  // If components are torn down one by one in the order they were added, Probe is past OnDestroy
  // when Announcer speaks, which is the case under test.
  go->AddComponent<Probe>()->late = &late;
  go->AddComponent<Announcer>();
  w.Tick(0.016);
  w.Destroy(go);
  w.Tick(0.016);
  EXPECT_FALSE(late);
}
