// Anchors: sides that follow the screen or another widget, at two screen
// sizes, re-applied on resize and on request.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Sprite.h"

using namespace engine;

namespace {

class AnchorTest : public ui_test::UiFixture {};

void ExpectRect(const UiRect& r, float x0, float y0, float x1, float y1) {
  EXPECT_NEAR(r.x0, x0, 0.01f);
  EXPECT_NEAR(r.y0, y0, 0.01f);
  EXPECT_NEAR(r.x1, x1, 0.01f);
  EXPECT_NEAR(r.y1, y1, 0.01f);
}

TEST_F(AnchorTest, ScreenAnchorsFollowTheVirtualScreenAtBothSizes) {
  struct Case {
    int w, h;
    float halfWidth;  // of the 720-unit-high virtual screen
  };
  for (const Case& c : {Case{1280, 720, 640.0f}, Case{1920, 1080, 640.0f}, Case{1080, 720, 540.0f}}) {
    SCOPED_TRACE(c.w);
    root().SetScreenSize(c.w, c.h);
    // A 120x60 button 20 units in from the top-right corner (only the right and top sides anchored).
    Widget* button = Make<Widget>("Corner", 120.0f, 60.0f);
    button->SetScreenAnchor(UiSide::Right, 1.0f, -20.0f);
    button->SetScreenAnchor(UiSide::Top, 1.0f, -20.0f);
    // A full-width bar along the bottom, 40 high.
    Widget* bar = Make<Widget>("Bar");
    bar->SetScreenAnchor(UiSide::Left, 0.0f, 0.0f);
    bar->SetScreenAnchor(UiSide::Right, 1.0f, 0.0f);
    bar->SetScreenAnchor(UiSide::Bottom, 0.0f, 0.0f);
    bar->SetScreenAnchor(UiSide::Top, 0.0f, 40.0f);
    root().UpdateLayout();
    ExpectRect(button->WorldRect(), c.halfWidth - 140, 280, c.halfWidth - 20, 340);
    EXPECT_FLOAT_EQ(button->Width(), 120.0f);
    ExpectRect(bar->WorldRect(), -c.halfWidth, -360, c.halfWidth, -320);
    // In pixels the corner button keeps 20 units (scaled) from the corner.
    const Vec2 topRight = root().UiToPixels({button->WorldRect().x1, button->WorldRect().y1});
    const float ppu = c.h / 720.0f;
    EXPECT_NEAR(topRight.x, c.w - 20 * ppu, 0.05f);
    EXPECT_NEAR(topRight.y, c.h - 20 * ppu, 0.05f);
    world().DestroyImmediate(&button->gameObject());
    world().DestroyImmediate(&bar->gameObject());
  }
}

TEST_F(AnchorTest, ResizeReappliesAnchors) {
  Widget* w = Make<Widget>("Left", 100.0f, 50.0f);
  w->SetScreenAnchor(UiSide::Left, 0.0f, 10.0f);
  w->SetScreenAnchor(UiSide::Bottom, 0.5f, 0.0f);
  Step();
  EXPECT_NEAR(w->WorldRect().x0, -630.0f, 0.01f);
  root().SetScreenSize(960, 720);  // a narrower window: 480 units each side
  Step();
  EXPECT_NEAR(w->WorldRect().x0, -470.0f, 0.01f);
  EXPECT_NEAR(w->WorldRect().y0, 0.0f, 0.01f);
}

TEST_F(AnchorTest, WidgetTargetsChainAndRelativeFactorsReachBeyondTheTarget) {
  // A container and pages laid out one width apart: the first page fills the
  // container, each next page is anchored to the previous one from 1 to 2.
  Widget* container = Make<Widget>("Container", 400.0f, 300.0f);
  container->transform().SetLocalPosition({50, 20, 0});
  std::vector<Widget*> pages;
  for (int i = 0; i < 3; ++i) {
    Widget* page = Make<Widget>("Page" + std::to_string(i), &container->gameObject());
    Widget* target = i == 0 ? container : pages.back();
    page->SetAnchor(UiSide::Left, target, i == 0 ? 0.0f : 1.0f, 0);
    page->SetAnchor(UiSide::Right, target, i == 0 ? 1.0f : 2.0f, 0);
    page->SetAnchor(UiSide::Bottom, target, 0.0f, 0);
    page->SetAnchor(UiSide::Top, target, 1.0f, 0);
    pages.push_back(page);
  }
  // Pages were created after the container but layout resolves targets first.
  root().UpdateLayout();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ExpectRect(pages[i]->WorldRect(), -150 + 400.0f * i, -130, 250 + 400.0f * i, 170);
  }
  // Centre anchors with an offset (both sides on the same point: zero width plus offsets).
  Widget* dot = Make<Widget>("Dot", &container->gameObject());
  dot->SetAnchor(UiSide::Left, container, 0.5f, -38.0f - 6.0f);
  dot->SetAnchor(UiSide::Right, container, 0.5f, -38.0f + 6.0f);
  dot->SetAnchor(UiSide::Bottom, container, 0.36f, 0);
  dot->SetAnchor(UiSide::Top, container, 0.64f, 0);
  dot->UpdateAnchors();
  ExpectRect(dot->WorldRect(), 50 - 44, -130 + 0.36f * 300, 50 - 32, -130 + 0.64f * 300);
}

TEST_F(AnchorTest, OnEnableAnchorsStayUntilRequestedWhileEveryFrameOnesFollow) {
  Widget* target = Make<Widget>("Target", 100.0f, 100.0f);
  Widget* once = Make<Widget>("Once", 10.0f, 10.0f);
  once->SetAnchor(UiSide::Left, target, 1.0f, 5.0f);
  Widget* always = Make<Widget>("Always", 10.0f, 10.0f);
  always->SetAnchor(UiSide::Left, target, 1.0f, 5.0f);
  always->anchorUpdate = AnchorUpdate::EveryFrame;
  Step();
  EXPECT_NEAR(once->WorldRect().x0, 55.0f, 0.01f);
  target->transform().SetLocalPosition({100, 0, 0});
  Step();
  EXPECT_NEAR(once->WorldRect().x0, 55.0f, 0.01f);
  EXPECT_NEAR(always->WorldRect().x0, 155.0f, 0.01f);
  once->UpdateAnchors();
  EXPECT_NEAR(once->WorldRect().x0, 155.0f, 0.01f);
  // Switching off and on re-applies as well.
  target->transform().SetLocalPosition({0, 0, 0});
  once->gameObject().SetActive(false);
  once->gameObject().SetActive(true);
  Step();
  EXPECT_NEAR(once->WorldRect().x0, 55.0f, 0.01f);
}

TEST_F(AnchorTest, SidesInAnotherSpaceAndPivotPlacement) {
  Widget* target = Make<Widget>("Target", 200.0f, 100.0f);
  target->transform().SetLocalPosition({100, 50, 0});
  Widget* w = Make<Widget>("W", 40.0f, 20.0f);
  w->SetPivot({0, 1});  // top-left
  w->transform().SetLocalPosition({0, 0, 0});
  ExpectRect(w->WorldRect(), 0, -20, 40, 0);
  const auto sides = w->GetSides(&target->transform());
  // left, top, right, bottom midpoints relative to the target's pivot
  EXPECT_NEAR(sides[0].x, -100, 0.01f);
  EXPECT_NEAR(sides[0].y, -60, 0.01f);
  EXPECT_NEAR(sides[2].x, -60, 0.01f);
  EXPECT_NEAR(sides[3].y, -70, 0.01f);
}

TEST_F(AnchorTest, CyclesAndDestroyedTargetsAreSurvived) {
  Widget* a = Make<Widget>("A", 50.0f, 50.0f);
  Widget* b = Make<Widget>("B", 50.0f, 50.0f);
  a->SetAnchor(UiSide::Left, b, 1.0f, 0);
  b->SetAnchor(UiSide::Left, a, 1.0f, 0);  // an authoring mistake: a loop
  a->anchorUpdate = b->anchorUpdate = AnchorUpdate::EveryFrame;
  Step(3);  // terminates; each side is applied once per pass
  Widget* c = Make<Widget>("C", 30.0f, 30.0f);
  c->SetAnchor(UiSide::Left, b, 0.0f, 10.0f);
  Step();
  const float x = c->WorldRect().x0;
  world().DestroyImmediate(&b->gameObject());
  c->UpdateAnchors();  // the lost side keeps its place
  Step();
  EXPECT_FLOAT_EQ(c->WorldRect().x0, x);
  EXPECT_FLOAT_EQ(c->Width(), 30.0f);
}

}  // namespace
