// The ui-gallery scene run headless: its buttons, popup, pages and stick work
// through scripted pointers.
#include <gtest/gtest.h>

#include "content/ui_gallery/UiGalleryScene.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Label.h"
#include "engine/ui/ToastPresenter.h"
#include "engine/ui/UiRoot.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

class GalleryTest : public testing_support::SceneFixture {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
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
  EXPECT_EQ(Get<Label>("ClickCount").Text(), "Clicks: 2");
  ASSERT_TRUE(root->ClickWidget("PopupButton"));
  Step();
  // The popup's dimmed backdrop takes every touch until it is answered.
  EXPECT_FALSE(root->ClickWidget("PlayButton"));
  ASSERT_TRUE(root->ClickWidget("PopupNo"));
  EXPECT_FALSE(Find("Popup"));
  ASSERT_TRUE(root->ClickWidget("ToastButton"));
  Step();
  EXPECT_EQ(world().FindObjectOfType<ToastPresenter>()->Current(), "Hello from the gallery!");
}

TEST_F(GalleryTest, SwipingThePagesCentresTheNextOneAndMovesTheRing) {
  auto& pager = Get<CenterOnChild>("Pages");
  ASSERT_TRUE(root->DragWidget("Page0", {-300, 0}));
  EXPECT_EQ(pager.CenteredObject()->Name(), "Page1");
  ASSERT_TRUE(StepUntil([&] { return !pager.IsSpringing(); }, 300));
  Step();
  const Vec2 ring = Get<Widget>("PaginationRing").WorldRect().Center();
  const Vec2 dot1 = Get<Widget>("Dot1").WorldRect().Center();
  EXPECT_NEAR(ring.x, dot1.x, 0.5f);
  EXPECT_NEAR(ring.y, dot1.y, 0.5f);
}

TEST_F(GalleryTest, TheStickFollowsADragWithinItsRadiusAndReturns) {
  const Vec2 base = root->UiToPixels(Get<Widget>("JoystickBase").WorldRect().Center());
  root->HandlePointer(0, base, PointerPhase::Began);
  root->HandlePointer(0, base + Vec2{200, 0}, PointerPhase::Moved);
  EXPECT_NEAR(Find("JoystickKnob")->transform().LocalPosition().x, 50.0f, 1e-3f);
  root->HandlePointer(0, base + Vec2{200, 0}, PointerPhase::Ended);
  EXPECT_NEAR(Find("JoystickKnob")->transform().LocalPosition().x, 0.0f, 1e-3f);
}

}  // namespace
