// Scroll view with centring: a drag moves the pages, the view then settles
// on the nearest page and reports it; the largest spring strength jumps.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"

using namespace engine;

namespace {

class ScrollViewTest : public ui_test::UiFixture {
 protected:
  // A 400-wide viewport with five 400-wide pages side by side.
  void BuildPages() {
    GameObject* viewObj = world().CreateObject("View", &root().transform());
    panel = viewObj->AddComponent<Panel>();
    panel->clipping = true;
    panel->clipSize = {400, 300};
    view = viewObj->AddComponent<ScrollView>();
    GameObject* grid = world().CreateObject("Pages", &viewObj->transform());
    centre = grid->AddComponent<CenterOnChild>();
    for (int i = 0; i < 5; ++i) {
      Sprite* page = Make<Sprite>("Page" + std::to_string(i), grid, "panel", SpriteType::Sliced);
      page->SetSize(400, 300);
      page->interactive = true;
      page->transform().SetLocalPosition({400.0f * i, 0, 0});
    }
    centre->onCenteringStarted.Add([this] { events.push_back("started"); });
    centre->onCentered.Add([this](GameObject* page) { events.push_back("centred " + page->Name()); });
    centre->onFinished.Add([this] { events.push_back("finished"); });
    Step();
  }
  float ViewX() const { return view->transform().LocalPosition().x; }

  Panel* panel = nullptr;
  ScrollView* view = nullptr;
  CenterOnChild* centre = nullptr;
  std::vector<std::string> events;
};

TEST_F(ScrollViewTest, ADragMovesTheViewThenItCentresOnTheNearestPageAndReportsIt) {
  BuildPages();
  // Drag 1.3 pages to the left (in pixels at 1280x720: one unit per pixel).
  ASSERT_TRUE(root().DragWidget("Page0", {-520, 0}, 10));
  EXPECT_NEAR(ViewX(), -520.0f, 0.01f);
  // The viewport stays put while the content moves.
  EXPECT_NEAR(panel->OwnWorldClip().Center().x, 0.0f, 0.01f);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "centred Page1"}));
  EXPECT_TRUE(centre->IsSpringing());
  EXPECT_EQ(centre->CenteredObject()->Name(), "Page1");
  // Springs back to page 1 over several frames, then reports the end.
  Step(2);
  EXPECT_GT(ViewX(), -520.0f);
  EXPECT_LT(ViewX(), -400.0f);
  ASSERT_TRUE(StepUntil([&] { return !centre->IsSpringing(); }, 300));
  EXPECT_FLOAT_EQ(ViewX(), -400.0f);
  EXPECT_EQ(events.back(), "finished");
  EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 1);
  // A page outside the viewport is clipped: it cannot be hit.
  EXPECT_EQ(root().HitTest(Px({0, 0}))->Name(), "Page1");
  EXPECT_EQ(root().HitTest(Px({300, 0})), nullptr);
}

TEST_F(ScrollViewTest, TheLargestSpringStrengthJumpsInsideTheCall) {
  BuildPages();
  centre->springStrength = std::numeric_limits<float>::max();
  centre->CenterOn(&world().Find("Page3")->transform());
  EXPECT_FLOAT_EQ(ViewX(), -1200.0f);
  EXPECT_FALSE(centre->IsSpringing());
  EXPECT_EQ(events, (std::vector<std::string>{"started", "centred Page3", "finished"}));
  EXPECT_NEAR(panel->clipOffset.x, 1200.0f, 0.01f);

  // Back at the usual strength, the same move takes time.
  events.clear();
  centre->springStrength = 8.0f;
  centre->CenterOn(&world().Find("Page0")->transform());
  EXPECT_FLOAT_EQ(ViewX(), -1200.0f);
  Step();
  EXPECT_GT(ViewX(), -1200.0f);
  EXPECT_LT(ViewX(), 0.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "centred Page0"}));
}

TEST_F(ScrollViewTest, ListenersLeaveWhenTheyUnsubscribe) {
  BuildPages();
  int calls = 0;
  const int id = centre->onCentered.Add([&](GameObject*) { ++calls; });
  centre->springStrength = CenterOnChild::kInstant;
  centre->CenterOn(&world().Find("Page2")->transform());
  centre->onCentered.Remove(id);
  centre->CenterOn(&world().Find("Page1")->transform());
  EXPECT_EQ(calls, 1);
}

TEST_F(ScrollViewTest, HiddenPagesAreSkippedAndADragStopsTheSpring) {
  BuildPages();
  world().Find("Page1")->SetActive(false);
  root().DragWidget("Page0", {-380, 0}, 4);  // nearest would be page 1, which is off
  EXPECT_EQ(centre->CenteredObject()->Name(), "Page0");
  // Grabbing the view while it springs stops it where it is.
  const Vec2 at = Px({-190, 0});  // the part of page 0 still in the viewport
  root().HandlePointer(0, at, PointerPhase::Began);
  root().HandlePointer(0, at + Vec2{-20, 0}, PointerPhase::Moved);
  EXPECT_FALSE(centre->IsSpringing());
  const float held = ViewX();
  Step(5);
  EXPECT_FLOAT_EQ(ViewX(), held);
  root().HandlePointer(0, at + Vec2{-20, 0}, PointerPhase::Ended);
  EXPECT_TRUE(centre->IsSpringing());
}

TEST_F(ScrollViewTest, DragsAreInPixelsAndMoveUnitsAtAnyScreenSize) {
  root().SetScreenSize(1920, 1080);
  BuildPages();
  root().DragWidget("Page0", {-150, 30}, 3);  // 100 units sideways; vertical movement ignored
  // Before the spring moves anything, the content followed the finger exactly.
  EXPECT_EQ(centre->CenteredObject()->Name(), "Page0");
  EXPECT_NEAR(view->transform().LocalPosition().y, 0.0f, 1e-4f);
  ASSERT_TRUE(StepUntil([&] { return !centre->IsSpringing(); }, 300));
  EXPECT_FLOAT_EQ(ViewX(), 0.0f);
}

}  // namespace
