// Additive scene loading by name, finishing over frames.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
struct Probe : Component {
  void Awake() override { awoken = true; }
  void Start() override { started = true; }
  bool awoken = false, started = false;
};
}  // namespace

TEST(CoreScenes, AdditiveLoadFinishesOverFramesAndUnloads) {
  // The scene is registered by name on the class, before the world that loads it exists.
  World::RegisterScene("TestMap", [](World& w) {
    GameObject* root = w.CreateObject("TestMapRoot");
    w.CreateObject("Street", &root->transform())->AddComponent<Probe>();
  });
  World w;
  w.CreateObject("Main");
  auto op = w.LoadSceneAdditive("TestMap");
  EXPECT_FALSE(op->isDone);
  w.Tick(0.016);
  EXPECT_FALSE(op->isDone);  // never in the frame that asked, nor the next
  w.Tick(0.016);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(op->progress, 1.0f);
  EXPECT_TRUE(w.IsSceneLoaded("TestMap"));
  GameObject* street = w.Find("TestMapRoot/Street");
  ASSERT_NE(street, nullptr);
  EXPECT_EQ(street->SceneName(), "TestMap");
  // Awake has run by the time the load reports done, but Start is checked only after one more
  // tick.
  EXPECT_TRUE(street->GetComponent<Probe>()->awoken);
  EXPECT_NE(w.Find("Main"), nullptr);  // additive: the main scene stays
  w.Tick(0.016);
  EXPECT_TRUE(street->GetComponent<Probe>()->started);

  w.UnloadScene("TestMap");
  w.Tick(0.016);
  EXPECT_EQ(w.Find("TestMapRoot"), nullptr);
  EXPECT_NE(w.Find("Main"), nullptr);
}

TEST(CoreScenes, UnknownSceneFailsCleanly) {
  World w;
  testing_support::LogCapture logCapture;
  auto op = w.LoadSceneAdditive("NoSuchMap");
  // An unknown name is done at once, without a tick, so a caller polling isDone does not wait
  // forever. It has to look at failed to tell this from success.
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(op->failed);
  EXPECT_FALSE(w.BuildScene("NoSuchMap"));
}

namespace {
// Makes the protected lookups public, since the test calls them through a FixtureLookups pointer,
// which protected access does not allow from the derived test class.
class FixtureLookups : public testing_support::SceneFixture {
 public:
  using SceneFixture::FindOrFail;
  using SceneFixture::Get;
};
struct Marker : Component {};
}  // namespace

TEST_F(FixtureLookups, AMissingObjectOrComponentIsATestFailureNotAThrow) {
  static FixtureLookups* self;
  // Assigned apart from the declaration because a local static is initialised once, while each run
  // of the test has a new fixture object.
  self = this;
  world().CreateObject("plain");
  // The inner comparison passes, so the one failure this macro demands has to come from the lookup
  // itself.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(self->FindOrFail("nobody"), nullptr), "no object named \"nobody\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(self->Get<Marker>("plain"), nullptr), "object \"plain\" has no such component");
  EXPECT_NE(FindOrFail("plain"), nullptr);
}
