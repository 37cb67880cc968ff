// The ui-gallery scene run headless: its buttons, popup, pages and stick work
// through scripted pointers.
#include <gtest/gtest.h>

#include "content/ui_gallery/UiGalleryScene.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Label.h"
#include "engine/ui/ToastPresenter.h"
#include "engine/ui/UiRoot.h"
#include "support/LogCapture.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

// Builds the gallery scene afresh for each test, registering it first because BuildScene finds it
// by name. The tests use the root unchecked: a failed assertion in SetUp keeps the test body from
// running.
class GalleryTest : public testing_support::SceneFixture {
 protected:
  // As a member it is constructed before SetUp runs, so it is already in place while the scene is
  // built.
  testing_support::LogCapture log_;
  void SetUp() override {
    content::UiGalleryScene::Register();
    ASSERT_TRUE(world().BuildScene(content::UiGalleryScene::kName));
    Step(2);
    root = world().FindObjectOfType<UiRoot>();
    ASSERT_NE(root, nullptr);
  }
  UiRoot* root = nullptr;
};

TEST_F(GalleryTest, ButtonsCountClicksOpenThePopupAndShowToasts) {
  ASSERT_TRUE(root->ClickWidget("PlayButton"));
  ASSERT_TRUE(root->ClickWidget("PlayButton"));
  Label* clicks = Get<Label>("ClickCount");
  ASSERT_TRUE(clicks);
  EXPECT_EQ(clicks->Text(), "Clicks: 2");
  ASSERT_TRUE(root->ClickWidget("PopupButton"));
  Step();
  // The popup's dimmed backdrop takes every touch until it is answered.
  EXPECT_FALSE(root->ClickWidget("PlayButton"));
  ASSERT_TRUE(root->ClickWidget("PopupNo"));
  // Answering removes the popup within the click itself; no Step is needed before looking for it.
  EXPECT_FALSE(Find("Popup"));
  ASSERT_TRUE(root->ClickWidget("ToastButton"));
  Step();
  EXPECT_EQ(world().FindObjectOfType<ToastPresenter>()->Current(), "Hello from the gallery!");
}

TEST_F(GalleryTest, SwipingThePagesCentresTheNextOneAndMovesTheRing) {
  CenterOnChild* found = Get<CenterOnChild>("Pages");
  ASSERT_TRUE(found);
  CenterOnChild& pager = *found;
  ASSERT_TRUE(root->DragWidget("Page0", {-300, 0}));
  // The target page is chosen on release, while the content is still moving. The ring is compared
  // with the dot only once the spring has come to rest.
  EXPECT_EQ(pager.CenteredObject()->Name(), "Page1");
  ASSERT_TRUE(StepUntil([&] { return !pager.IsSpringing(); }, 300));
  Step();
  Widget* ringWidget = Get<Widget>("PaginationRing");
  Widget* dot1Widget = Get<Widget>("Dot1");
  ASSERT_TRUE(ringWidget && dot1Widget);
  const Vec2 ring = ringWidget->WorldRect().Center();
  const Vec2 dot1 = dot1Widget->WorldRect().Center();
  EXPECT_NEAR(ring.x, dot1.x, 0.5f);
  EXPECT_NEAR(ring.y, dot1.y, 0.5f);
}

TEST_F(GalleryTest, TheStickFollowsADragWithinItsRadiusAndReturns) {
  Widget* stickBase = Get<Widget>("JoystickBase");
  ASSERT_TRUE(stickBase);
  // WorldRect is in UI units but HandlePointer takes pixels, so the centre has to be converted
  // first.
  const Vec2 base = root->UiToPixels(stickBase->WorldRect().Center());
  root->HandlePointer(0, base, PointerPhase::Began);
  root->HandlePointer(0, base + Vec2{200, 0}, PointerPhase::Moved);
  // The pointer is 200 pixels out, yet the knob stops at its radius of 50. It moves inside the
  // HandlePointer call, as no Step runs in this test, and the release below brings it back to 0
  // the same way.
  EXPECT_NEAR(Find("JoystickKnob")->transform().LocalPosition().x, 50.0f, 1e-3f);
  root->HandlePointer(0, base + Vec2{200, 0}, PointerPhase::Ended);
  EXPECT_NEAR(Find("JoystickKnob")->transform().LocalPosition().x, 0.0f, 1e-3f);
}

}  // namespace
