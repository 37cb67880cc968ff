// Pointer events: scripted clicks, presses released when their object is
// switched off, double clicks, drags and which object receives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Sprite.h"

using namespace engine;

namespace {

// Records every event it receives.
class Recorder : public Component, public PointerHandler {
 public:
  // Both flags default to false, so a plain recorder hears presses and clicks but leaves a drag to
  // whichever ancestor handles drags.
  explicit Recorder(bool drags = false, bool fromPress = false) : drags_(drags), fromPress_(fromPress) {}
  std::vector<std::string> events;
  Vec2 dragged;
  void OnPress(bool down) override { events.push_back(down ? "down" : "up"); }
  void OnClick() override { events.push_back("click"); }
  void OnDoubleClick() override { events.push_back("double"); }
  bool HandlesDrag() const override { return drags_; }
  bool DragsFromPress() const override { return fromPress_; }
  void OnDragStart() override { events.push_back("dragstart"); }
  // Movement is summed instead of logged, so the expected event lists stay the same however many
  // Moved events a test sends.
  void OnDrag(Vec2 d) override { dragged += d; }
  void OnDragEnd() override { events.push_back("dragend"); }
  size_t Count(const std::string& e) const { return std::count(events.begin(), events.end(), e); }

 private:
  bool drags_;
  bool fromPress_;
};

class EventTest : public ui_test::UiFixture {
 protected:
  // An interactive sprite with a recorder.
  Recorder* MakeTarget(const std::string& name, Vec2 at, int depth = 0, GameObject* parent = nullptr,
                       bool drags = false) {
    Sprite* s = Make<Sprite>(name, parent, "button", SpriteType::Sliced);
    s->SetSize(100, 60);
    s->SetDepth(depth);
    s->interactive = true;
    s->transform().SetLocalPosition({at.x, at.y, 0});
    // Only the drag flag is passed on, so a target made here never drags from the press. A test
    // that needs that adds its Recorder directly.
    return s->gameObject().AddComponent<Recorder>(drags);
  }
};

TEST_F(EventTest, AScriptedClickFiresOnceWithPressDownAndUp) {
  Recorder* rec = MakeTarget("Play", {0, 0});
  Button* button = rec->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Step();
  ASSERT_TRUE(root().ClickWidget("Play"));
  // The click has already been delivered by now. The extra frames give a repeated click the chance
  // to show up, which the count of 1 would then catch.
  Step(3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_FALSE(root().ClickWidget("Missing"));
}

TEST_F(EventTest, TheTopmostWidgetTakesTheClick) {
  Recorder* below = MakeTarget("Below", {0, 0}, 0);
  Recorder* above = MakeTarget("Above", {20, 0}, 5);
  Step();
  // Below spans x from -50 to 50 and Above from -30 to 70, so x = 0 lies inside both and only the
  // depth, 5 against 0, decides who gets the press.
  const Vec2 overlap = Px({0, 0});
  root().HandlePointer(0, overlap, PointerPhase::Began);
  root().HandlePointer(0, overlap, PointerPhase::Ended);
  EXPECT_EQ(above->Count("click"), 1u);
  EXPECT_TRUE(below->events.empty());
  EXPECT_FALSE(root().ClickWidget("Below"));  // its centre is covered
  // Releasing elsewhere is a press without a click.
  root().HandlePointer(0, overlap, PointerPhase::Began);
  // The release goes to the object that was pressed, not to what lies under the pointer. Above
  // therefore gets its second "up" here, while its click count stays at 1.
  root().HandlePointer(0, Px({400, 300}), PointerPhase::Ended);
  EXPECT_EQ(above->Count("click"), 1u);
  EXPECT_EQ(above->Count("up"), 2u);
}

TEST_F(EventTest, APressIsReleasedWhenItsObjectIsSwitchedOff) {
  Recorder* rec = MakeTarget("Gas", {0, 0});
  Button* button = rec->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Step();
  root().HandlePointer(0, Px({0, 0}), PointerPhase::Began);
  EXPECT_TRUE(button->IsPressed());
  EXPECT_TRUE(root().IsPressing(rec->gameObject()));
  rec->gameObject().SetActive(false);
  Step();
  // The forced release sends "up" without "click", so hiding a button under a finger never
  // triggers its action.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"down", "up"}));
  EXPECT_FALSE(button->IsPressed());
  EXPECT_FALSE(root().IsPressing(rec->gameObject()));
  // Switched on again under the finger: lifting it fires nothing more.
  rec->gameObject().SetActive(true);
  // The press ended when the object was switched off, and switching it on does not revive it. This
  // Ended has nothing left to release, so the list stays at two entries.
  root().HandlePointer(0, Px({0, 0}), PointerPhase::Ended);
  EXPECT_EQ(rec->events.size(), 2u);
  EXPECT_EQ(clicks, 0);
  // The screen above being switched off releases it too.
  GameObject* screen = world().CreateObject("Screen", &root().transform());
  // Gas is active again at the same spot with depth 0, so Inner needs depth 1 to receive the
  // press.
  Recorder* inner = MakeTarget("Inner", {0, 0}, 1, screen);
  Step();
  // Pointer 3 holds Inner and no Step follows. The release has to come from handling pointer 4, a
  // different finger that lands outside both sprites.
  root().HandlePointer(3, Px({0, 0}), PointerPhase::Began);
  screen->SetActive(false);
  root().HandlePointer(4, Px({300, 300}), PointerPhase::Began);  // any event notices it at once
  EXPECT_EQ(inner->events, (std::vector<std::string>{"down", "up"}));
}

TEST_F(EventTest, DoubleClickNeedsTwoQuickClicksOnTheSameObject) {
  Recorder* rec = MakeTarget("Target", {0, 0});
  Step();
  auto click = [&] {
    root().HandlePointer(0, Px({0, 0}), PointerPhase::Began);
    root().HandlePointer(0, Px({0, 0}), PointerPhase::Ended);
  };
  click();
  Step(5);  // 83 ms
  click();
  // The second click of a pair is still reported as a click, so two quick clicks give two "click"
  // entries and one "double".
  EXPECT_EQ(rec->Count("click"), 2u);
  EXPECT_EQ(rec->Count("double"), 1u);
  Step(30);  // half a second: too slow
  click();
  EXPECT_EQ(rec->Count("double"), 1u);
}

TEST_F(EventTest, DragsStartPastTheThresholdGoToTheNearestDragHandlerAndCancelTheClick) {
  Widget* area = Make<Widget>("Area", 600.0f, 400.0f);
  area->interactive = true;
  Recorder* areaRec = area->gameObject().AddComponent<Recorder>(true);
  // The child takes the press because it lies on top, but its recorder does not handle drags, so
  // the drag goes up to the parent area.
  Recorder* child = MakeTarget("Child", {0, 0}, 1, &area->gameObject());  // no drag handler of its own
  Step();
  const Vec2 start = Px({0, 0});
  root().HandlePointer(0, start, PointerPhase::Began);
  root().HandlePointer(0, start + Vec2{4, 0}, PointerPhase::Moved);  // under the threshold
  EXPECT_EQ(areaRec->Count("dragstart"), 0u);
  // This move passes the threshold and starts the drag. The x movement held back so far is not
  // lost: 30 up to here plus 20 from the next move gives the 50 checked below.
  root().HandlePointer(0, start + Vec2{30, 0}, PointerPhase::Moved);
  root().HandlePointer(0, start + Vec2{50, -10}, PointerPhase::Moved);
  root().HandlePointer(0, start + Vec2{50, -10}, PointerPhase::Ended);
  // There is no "down" or "up" in this list: the area gets the drag, while the press and its
  // release belong to the child alone.
  EXPECT_EQ(areaRec->events, (std::vector<std::string>{"dragstart", "dragend"}));
  EXPECT_NEAR(areaRec->dragged.x, 50.0f, 1e-4f);  // the whole movement, threshold included
  EXPECT_NEAR(areaRec->dragged.y, -10.0f, 1e-4f);
  EXPECT_EQ(child->events, (std::vector<std::string>{"down", "up"}));  // pressed, not clicked
}

// A thumb stick cannot wait for the threshold: it would be a dead zone.
TEST_F(EventTest, AHandlerThatDragsFromThePressHearsTheFirstPixel) {
  Widget* stick = Make<Widget>("Stick", 200.0f, 200.0f);
  stick->interactive = true;
  Recorder* rec = stick->gameObject().AddComponent<Recorder>(true, true);
  Step();
  const Vec2 start = Px({0, 0});
  root().HandlePointer(0, start, PointerPhase::Began);
  // The drag starts inside the Began call, right after "down" and before the pointer has moved at
  // all.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"down", "dragstart"}));
  root().HandlePointer(0, start + Vec2{1, 0}, PointerPhase::Moved);
  root().HandlePointer(0, start + Vec2{3, 2}, PointerPhase::Moved);
  // The two moves arrive as (1, 0) and (2, 2), which add up to (3, 2). The pointer ends about 3.6
  // pixels from its start, less than the 4 that did not start an ordinary drag in the test above.
  EXPECT_NEAR(rec->dragged.x, 3.0f, 1e-4f);
  EXPECT_NEAR(rec->dragged.y, 2.0f, 1e-4f);
  root().HandlePointer(0, start + Vec2{3, 2}, PointerPhase::Ended);
  // The drag is closed before the press is released, and no click follows even after so short a
  // movement.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"down", "dragstart", "dragend", "up"}));
}

TEST_F(EventTest, ATransparentWidgetIsHitOnlyWhenMarkedAsATouchArea) {
  Widget* area = Make<Widget>("Area", 200.0f, 200.0f);
  area->interactive = true;
  area->SetAlpha(0.0f);
  Step();
  root().UpdateLayout();
  EXPECT_EQ(root().HitTest(Px({0, 0})), nullptr);  // faded out: not there
  // The flag is read at hit time: the result changes with no Step or layout update in between.
  area->hitWhenTransparent = true;
  EXPECT_EQ(root().HitTest(Px({0, 0})), &area->gameObject());
}

TEST_F(EventTest, ButtonsTintWhilePressedAndGiveBackTheColourTheyFound) {
  Recorder* rec = MakeTarget("B", {0, 0});
  Sprite* sprite = rec->gameObject().GetComponent<Sprite>();
  Button* button = rec->gameObject().AddComponent<Button>();
  // The colour is set after the Button was added, so the button must remember the colour it finds
  // when it tints, not the one present at its creation.
  sprite->SetColor(Color(0.53f, 0.25f, 0, 0.59f));  // a highlight set by navigation code
  Step();
  root().HandlePointer(0, Px({0, 0}), PointerPhase::Began);
  EXPECT_NEAR(sprite->GetColor().r, 0.53f * button->pressedTint.r, 1e-5f);
  root().HandlePointer(0, Px({0, 0}), PointerPhase::Ended);
  EXPECT_EQ(sprite->GetColor(), Color(0.53f, 0.25f, 0, 0.59f));
  // Not interactable: greyed, and clicks do nothing.
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  button->SetInteractable(false);
  EXPECT_NEAR(sprite->GetColor().g, 0.25f * button->disabledTint.g, 1e-5f);
  // True only means that the widget was reached. The disabled button still swallows the click
  // without firing onClick, as the next check shows.
  EXPECT_TRUE(root().ClickWidget("B"));
  EXPECT_EQ(clicks, 0);
  button->SetInteractable(true);
  EXPECT_EQ(sprite->GetColor(), Color(0.53f, 0.25f, 0, 0.59f));
  EXPECT_TRUE(root().ClickWidget("B"));
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, TwoFingersPressTwoButtonsAtOnce) {
  Recorder* gas = MakeTarget("Gas", {300, -200});
  Recorder* brake = MakeTarget("Brake", {-300, -200});
  Step();
  root().HandlePointer(0, Px({300, -200}), PointerPhase::Began);
  root().HandlePointer(1, Px({-300, -200}), PointerPhase::Began);
  // Presses are kept per pointer id, so lifting finger 0 completes the click on Gas and leaves
  // Brake held by finger 1.
  root().HandlePointer(0, Px({300, -200}), PointerPhase::Ended);
  EXPECT_EQ(gas->events, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_EQ(brake->events, (std::vector<std::string>{"down"}));
  // A cancelled pointer releases the button but does not click it, even though it is still over
  // the button.
  root().HandlePointer(1, Px({-300, -200}), PointerPhase::Canceled);
  EXPECT_EQ(brake->events, (std::vector<std::string>{"down", "up"}));
}

}  // namespace
