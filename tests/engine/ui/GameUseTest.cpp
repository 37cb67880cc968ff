// The toolkit driven the way the game's screens drive it: mission pages
// built frame by frame and chained by anchors, pagination dots around a
// centre, swiping and jumping between pages, menus animating while the game
// is paused, several fingers on the drive buttons, screens switched off under
// a finger, layout helpers that keep widgets apart, and labels fed odd text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/TweenRotation.h"

using namespace engine;

namespace {

// Records every pointer event it gets, like the game's button actions do.
class Recorder : public Component, public PointerHandler {
 public:
  std::vector<std::string>* log = nullptr;
  bool drags = false;
  Vec2 dragTotal{0, 0};
  void Note(const std::string& what) {
    if (log) log->push_back(gameObject().Name() + " " + what);
  }
  void OnPress(bool down) override { Note(down ? "down" : "up"); }
  void OnClick() override { Note("click"); }
  bool HandlesDrag() const override { return drags; }
  void OnDragStart() override { Note("dragstart"); }
  void OnDrag(Vec2 d) override { dragTotal = dragTotal + d; }
  void OnDragEnd() override { Note("dragend"); }
  unsigned Phases() const override { return 0; }
};

// ---- mission selection pages ----

class MissionPagesTest : public ui_test::UiFixture {
 protected:
  static constexpr float kPageWidth = 1000, kPageHeight = 400;

  // The page routine: a mode container under the page container, then each
  // page chained to the one before, then the dots and the ring, one frame
  // after each step.
  void BuildMode(int pageCount) {
    GameObject* screen = world().CreateObject("MissionSelect", &root().transform());
    container = Make<Widget>("LevelPageContainer", screen, kPageWidth, kPageHeight);
    container->interactive = true;
    container->transform().SetLocalPosition({0, 40, 0});
    panel = container->gameObject().AddComponent<Panel>();
    panel->clipping = true;
    panel->clipSize = {kPageWidth, kPageHeight};
    view = container->gameObject().AddComponent<ScrollView>();
    dotsContainer = Make<Widget>("LevelPaginationContainer", screen, 300.0f, 40.0f);
    dotsContainer->SetScreenAnchor(UiSide::Bottom, 0.0f, 30.0f);
    dotsContainer->SetScreenAnchor(UiSide::Top, 0.0f, 70.0f);

    GameObject* mode = world().CreateObject("Mode0", &container->transform());
    centring = mode->AddComponent<CenterOnChild>();
    Step();
    for (int i = 0; i < pageCount; ++i) {
      Widget* page = Make<Widget>("Page" + std::to_string(i), mode, 10.0f, 10.0f);
      page->interactive = true;
      Widget* to = i == 0 ? container : pages.back();
      page->SetAnchor(UiSide::Left, to, i == 0 ? 0.0f : 1.0f, 0);
      page->SetAnchor(UiSide::Right, to, i == 0 ? 1.0f : 2.0f, 0);
      page->SetAnchor(UiSide::Bottom, to, 0, 0);
      page->SetAnchor(UiSide::Top, to, 1, 0);
      pages.push_back(page);
      Step();
    }
    GameObject* pagination = world().CreateObject("Pagination0", &dotsContainer->transform());
    Step();
    for (int b = 0; b < pageCount; ++b) {
      Sprite* dot = Make<Sprite>("Dot" + std::to_string(b), pagination, "white");
      const float offset = std::nearbyint((b - (pageCount - 1) / 2.0f) * 25.0f);  // halves to even
      dot->SetAnchor(UiSide::Left, dotsContainer, 0.5f, offset);
      dot->SetAnchor(UiSide::Right, dotsContainer, 0.5f, offset);
      dot->SetAnchor(UiSide::Bottom, dotsContainer, 0.3599997f, 0);
      dot->SetAnchor(UiSide::Top, dotsContainer, 0.6399994f, 0);
      dots.push_back(dot);
      Step();
    }
    ring = Make<Sprite>("Ring", pagination, "white");
    MoveRingTo(0);
    Step();
  }
  void MoveRingTo(int b) {
    ring->SetAnchor(UiSide::Left, dots[b], -0.571f, 0);
    ring->SetAnchor(UiSide::Right, dots[b], 1.571f, 0);
    ring->SetAnchor(UiSide::Bottom, dots[b], -0.571f, 0);
    ring->SetAnchor(UiSide::Top, dots[b], 1.571f, 0);
  }
  // The page handler's jump: no slide means the largest spring strength.
  void JumpToPage(int page, bool slide) {
    centring->springStrength = slide ? 8.0f : CenterOnChild::kInstant;
    centring->CenterOn(&pages[page]->transform());
    centring->springStrength = 8.0f;
  }
  void Record() {
    view->onDragStarted.Add([this] { events.push_back("drag started"); });
    view->onDragFinished.Add([this] { events.push_back("drag finished"); });
    centring->onCenteringStarted.Add([this] { events.push_back("centring started"); });
    centring->onCentered.Add([this](GameObject* p) { events.push_back("centred " + p->Name()); });
    centring->onFinished.Add([this] { events.push_back("finished"); });
  }
  float PageCentreX(int i) const { return pages[i]->WorldRect().Center().x; }
  float ViewportX() const { return panel->OwnWorldClip().Center().x; }

  Widget* container = nullptr;
  Widget* dotsContainer = nullptr;
  Panel* panel = nullptr;
  ScrollView* view = nullptr;
  CenterOnChild* centring = nullptr;
  std::vector<Widget*> pages;
  std::vector<Sprite*> dots;
  Sprite* ring = nullptr;
  std::vector<std::string> events;
};

TEST_F(MissionPagesTest, PagesChainOnePageWidthApartAndDotsSitAroundTheCentreAtBothResolutions) {
  BuildMode(4);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 720}, {1920, 1080}, {1280, 720}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    root().SetScreenSize(w, h);
    Step();
    const float scale = h / 720.0f;
    for (int i = 0; i < 4; ++i) {
      const UiRect r = pages[i]->WorldRect();
      EXPECT_NEAR(r.x0, -500.0f + 1000.0f * i, 0.01f) << i;
      EXPECT_NEAR(r.Width(), 1000.0f, 0.01f) << i;
      EXPECT_NEAR(r.y0, -160.0f, 0.01f) << i;
      EXPECT_NEAR(r.y1, 240.0f, 0.01f) << i;
      // In pixels the page scales with the framebuffer.
      EXPECT_NEAR(root().UiToPixels({r.x0, r.y0}).x, w * 0.5f + (-500.0f + 1000.0f * i) * scale, 0.05f) << i;
    }
    const float expected[] = {-38, -12, 12, 38};
    const UiRect dc = dotsContainer->WorldRect();
    for (int b = 0; b < 4; ++b) {
      const UiRect r = dots[b]->WorldRect();
      EXPECT_NEAR(r.Center().x, dc.Center().x + expected[b], 0.01f) << b;
      EXPECT_NEAR(r.y0, dc.y0 + 0.3599997f * 40.0f, 0.01f) << b;
      EXPECT_NEAR(r.y1, dc.y0 + 0.6399994f * 40.0f, 0.01f) << b;
    }
    EXPECT_NEAR(ring->WorldRect().Center().x, dots[0]->WorldRect().Center().x, 0.01f);
    EXPECT_NEAR(ring->WorldRect().Center().y, dots[0]->WorldRect().Center().y, 0.01f);
  }
  // The ring moves onto another dot when its anchors change.
  MoveRingTo(2);
  Step();
  EXPECT_NEAR(ring->WorldRect().Center().x, dots[2]->WorldRect().Center().x, 0.01f);
  EXPECT_NEAR(ring->Height(), dots[2]->Height() * 2.142f, 0.01f);
}

TEST_F(MissionPagesTest, ASwipeCentresTheNearestPageWithEventsInOrder) {
  BuildMode(4);
  Record();
  // 0.6 of a page to the left, from page 0: page 1 is nearer the centre.
  ASSERT_TRUE(root().DragWidget("Page0", {-600, 0}, 12));
  EXPECT_EQ(events, (std::vector<std::string>{"drag started", "drag finished", "centring started", "centred Page1"}));
  EXPECT_TRUE(StepUntil([&] { return !centring->IsSpringing(); }, 600));
  EXPECT_EQ(events.back(), "finished");
  EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 1);
  EXPECT_NEAR(PageCentreX(1), ViewportX(), 0.1f);
  // A short swipe back (0.3 page) stays on page 1.
  events.clear();
  ASSERT_TRUE(root().DragWidget("Page1", {300, 0}, 6));
  EXPECT_EQ(events[3], "centred Page1");
  EXPECT_TRUE(StepUntil([&] { return !centring->IsSpringing(); }, 600));
  EXPECT_NEAR(PageCentreX(1), ViewportX(), 0.1f);
}

TEST_F(MissionPagesTest, AJumpWithoutSlideArrivesInsideTheCallAndASlideArrivesLater) {
  BuildMode(4);
  Record();
  JumpToPage(3, false);
  EXPECT_EQ(events, (std::vector<std::string>{"centring started", "centred Page3", "finished"}));
  EXPECT_NEAR(PageCentreX(3), ViewportX(), 0.01f);
  EXPECT_FLOAT_EQ(centring->springStrength, 8.0f);
  // The content is where it is drawn: page 3 is hit at the viewport's centre.
  EXPECT_EQ(root().HitTest(root().UiToPixels({ViewportX(), 40})), &pages[3]->gameObject());

  events.clear();
  JumpToPage(0, true);  // the next page after the last wraps to page 0, sliding
  EXPECT_EQ(events, (std::vector<std::string>{"centring started", "centred Page0"}));
  EXPECT_TRUE(StepUntil([&] { return !centring->IsSpringing(); }, 600));
  EXPECT_EQ(events.back(), "finished");
  EXPECT_NEAR(PageCentreX(0), ViewportX(), 0.1f);
}

TEST_F(MissionPagesTest, JumpsAfterTheScreenWasResizedWhileHiddenLandOnThePage) {
  BuildMode(4);
  // The page container follows the screen's width (a wider phone).
  container->SetScreenAnchor(UiSide::Left, 0.0f, 140.0f);
  container->SetScreenAnchor(UiSide::Right, 1.0f, -140.0f);
  Step();
  JumpToPage(2, false);
  Step();
  EXPECT_NEAR(PageCentreX(2), ViewportX(), 0.01f);
  GameObject* screen = world().Find("MissionSelect");
  screen->SetActive(false);
  Step();
  root().SetScreenSize(2340, 1080);  // 1560 units wide
  Step();
  screen->SetActive(true);
  // The page handler jumps back to the remembered page right away.
  JumpToPage(2, false);
  Step();
  EXPECT_NEAR(pages[2]->WorldRect().Width(), 1560.0f - 280.0f, 0.01f);
  EXPECT_NEAR(PageCentreX(2), ViewportX(), 0.01f);
  // A viewport that clips to the container's widget is as wide as the page.
  panel->clipToWidget = true;
  EXPECT_NEAR(panel->OwnWorldClip().Width(), 1560.0f - 280.0f, 0.01f);
  EXPECT_NEAR(panel->OwnWorldClip().Center().x, PageCentreX(2), 0.01f);
  JumpToPage(3, false);
  EXPECT_NEAR(PageCentreX(3), ViewportX(), 0.01f);
  EXPECT_EQ(root().HitTest(root().UiToPixels({ViewportX() + 600, 40})), &pages[3]->gameObject());
}

// ---- time scale 0 (results screen, pause) ----

TEST_F(MissionPagesTest, TweensAndPageSpringsRunWhileGameTimeIsStopped) {
  Sprite* star = Make<Sprite>("Star1");
  auto* fade = star->gameObject().AddComponent<TweenAlpha>(0.0f, 1.0f, 0.5f);
  auto* spin = star->gameObject().AddComponent<TweenRotation>();
  spin->to = {0, 0, 90};
  spin->duration = 0.5f;
  int finishedCount = 0;
  fade->onFinished.Add([&] { ++finishedCount; });
  world().time().timeScale = 0.0f;
  fade->ResetToBeginning();
  fade->PlayForward();
  Step(5);
  EXPECT_GT(star->Alpha(), 0.05f);
  EXPECT_LT(star->Alpha(), 0.95f);
  EXPECT_GT(std::abs(star->transform().LocalEulerAngles().z), 1.0f);
  StepSeconds(1.0);
  EXPECT_FLOAT_EQ(star->Alpha(), 1.0f);
  EXPECT_EQ(finishedCount, 1);
  EXPECT_FALSE(fade->Enabled());

  BuildMode(3);
  JumpToPage(2, true);
  EXPECT_TRUE(StepUntil([&] { return !centring->IsSpringing(); }, 600));
  EXPECT_NEAR(PageCentreX(2), ViewportX(), 0.1f);
}

// ---- buttons under several fingers ----

class DriveButtonsTest : public ui_test::UiFixture {
 protected:
  Recorder* MakeButton(const std::string& name, GameObject* parent, float x, bool drags = false) {
    Sprite* s = Make<Sprite>(name, parent, "white");
    s->SetSize(160, 160);
    s->transform().SetLocalPosition({x, -200, 0});
    s->gameObject().AddComponent<Button>();
    auto* r = s->gameObject().AddComponent<Recorder>();
    r->log = &log;
    r->drags = drags;
    return r;
  }
  std::vector<std::string> log;
};

TEST_F(DriveButtonsTest, TwoFingersHoldTwoButtonsAndAThirdDragsTheStick) {
  GameObject* hud = world().CreateObject("Controls", &root().transform());
  MakeButton("Accel", hud, 500);
  MakeButton("Brake", hud, 300);
  Recorder* stick = MakeButton("Stick", hud, -450, true);
  Step();
  root().HandlePointer(0, Px({500, -200}), PointerPhase::Began);
  root().HandlePointer(1, Px({300, -200}), PointerPhase::Began);
  root().HandlePointer(2, Px({-450, -200}), PointerPhase::Began);
  EXPECT_EQ(log, (std::vector<std::string>{"Accel down", "Brake down", "Stick down"}));
  EXPECT_TRUE(root().IsPressing(*world().Find("Accel")) && root().IsPressing(*world().Find("Brake")));
  // The stick moves while both buttons stay held.
  for (int i = 1; i <= 5; ++i) root().HandlePointer(2, Px({-450.0f + 10.0f * i, -200.0f + 4.0f * i}), PointerPhase::Moved);
  root().HandlePointer(0, Px({502, -199}), PointerPhase::Stationary);
  EXPECT_NEAR(stick->dragTotal.x, 50.0f, 0.01f);
  EXPECT_NEAR(stick->dragTotal.y, 20.0f, 0.01f);
  // Lifting the brake finger releases only the brake.
  log.clear();
  root().HandlePointer(1, Px({300, -200}), PointerPhase::Ended);
  EXPECT_EQ(log, (std::vector<std::string>{"Brake up", "Brake click"}));
  EXPECT_TRUE(world().Find("Accel")->GetComponent<Button>()->IsPressed());
  log.clear();
  root().HandlePointer(2, Px({-400, -180}), PointerPhase::Ended);
  root().HandlePointer(0, Px({502, -199}), PointerPhase::Ended);
  EXPECT_EQ(log, (std::vector<std::string>{"Stick dragend", "Stick up", "Accel up", "Accel click"}));
}

TEST_F(DriveButtonsTest, SwitchingOffAScreenUnderAFingerReleasesItsButtonOnce) {
  GameObject* screen = world().CreateObject("PauseScreen", &root().transform());
  Recorder* action = MakeButton("Resume", screen, 0);
  Sprite* sprite = action->gameObject().GetComponent<Sprite>();
  Button* button = action->gameObject().GetComponent<Button>();
  const Color normal = sprite->GetColor();
  Step();
  root().HandlePointer(3, Px({0, -200}), PointerPhase::Began);
  EXPECT_TRUE(button->IsPressed());
  screen->SetActive(false);
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"Resume down", "Resume up"}));
  EXPECT_FALSE(button->IsPressed());
  EXPECT_FALSE(root().IsPressing(action->gameObject()));
  // Lifting the finger later is not a second release nor a click.
  root().HandlePointer(3, Px({0, -200}), PointerPhase::Ended);
  EXPECT_EQ(log.size(), 2u);
  // Shown again, the button is in its own colour and works.
  screen->SetActive(true);
  Step();
  EXPECT_EQ(sprite->GetColor().r, normal.r);
  ASSERT_TRUE(root().ClickWidget("Resume"));
  EXPECT_EQ(log, (std::vector<std::string>{"Resume down", "Resume up", "Resume down", "Resume up", "Resume click"}));
}

TEST_F(DriveButtonsTest, SwitchingOffAWholeRootUnderAFingerReleasesItsButtons) {
  // The driving controls on a root of their own, over the menus.
  GameObject* hudObj = world().CreateObject("HUD Root");
  auto* hud = hudObj->AddComponent<UiRoot>();
  hud->SetScreenSize(1280, 720);
  hud->sortOrder = 1;
  Recorder* accel = MakeButton("Accel", hudObj, 500);
  Step();
  hud->HandlePointer(0, Px({500, -200}), PointerPhase::Began);
  EXPECT_TRUE(accel->gameObject().GetComponent<Button>()->IsPressed());
  hudObj->SetActive(false);  // a cut to another view hides the controls
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"Accel down", "Accel up"}));
  EXPECT_FALSE(accel->gameObject().GetComponent<Button>()->IsPressed());
  hudObj->SetActive(true);
  Step();
  hud->HandlePointer(0, Px({500, -200}), PointerPhase::Ended);
  EXPECT_EQ(log.size(), 2u);
  // The same with the root component switched off rather than its object.
  log.clear();
  hud->HandlePointer(1, Px({500, -200}), PointerPhase::Began);
  hud->SetEnabled(false);
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"Accel down", "Accel up"}));
  hud->SetEnabled(true);
  Step();
  hud->HandlePointer(1, Px({500, -200}), PointerPhase::Ended);
  EXPECT_EQ(log.size(), 2u);
  // Still held when the world goes away: nothing is sent to freed objects.
  hud->HandlePointer(2, Px({500, -200}), PointerPhase::Began);
}

TEST_F(DriveButtonsTest, AFadedOutPanelDoesNotCatchTouchesMeantForTheButtonsBelow) {
  MakeButton("Accel", nullptr, 0);
  // A message panel over the controls, faded out but still switched on.
  GameObject* message = world().CreateObject("MessageContainer", &root().transform());
  Panel* panel = message->AddComponent<Panel>();
  panel->depth = 10;
  Sprite* card = Make<Sprite>("Card", message, "white");
  card->SetSize(600, 600);
  card->interactive = true;
  Step();
  EXPECT_EQ(root().HitTest(Px({0, -200})), &card->gameObject());
  panel->alpha = 0.0f;
  Step();
  EXPECT_EQ(root().HitTest(Px({0, -200})), world().Find("Accel"));
  root().HandlePointer(0, Px({0, -200}), PointerPhase::Began);
  root().HandlePointer(0, Px({0, -200}), PointerPhase::Ended);
  EXPECT_EQ(log, (std::vector<std::string>{"Accel down", "Accel up", "Accel click"}));
  // A sprite of its own faded to nothing is the same.
  panel->alpha = 1.0f;
  card->SetAlpha(0.0f);
  EXPECT_EQ(root().HitTest(Px({0, -200})), world().Find("Accel"));
}

// ---- keeping a widget a minimum distance from another ----

TEST_F(DriveButtonsTest, AWidgetSideIsKeptAMarginAwayFromAnotherWidgetsFacingEdge) {
  // The target: 200 wide, pivot at its left edge, at x = -300.
  Widget* target = Make<Widget>("Logo", 200.0f, 100.0f);
  target->SetPivot({0.0f, 0.5f});
  target->transform().SetLocalPosition({-300, 0, 0});
  // The widget's left side follows the screen's centre minus 250: inside the target.
  Widget* self = Make<Widget>("Panel", 300.0f, 100.0f);
  self->SetScreenAnchor(UiSide::Left, 0.5f, -250.0f);
  Step();
  const AnchorPoint initial = self->Anchor(UiSide::Left);
  const float margin = 20.0f;
  // The left side, in the target's space, against the target's right edge.
  const float edge = std::nearbyint(std::min(std::max(1.0f - target->Pivot().x, 0.0f), 1.0f) * target->Width());
  const float left = self->GetSides(&target->transform())[0].x;
  EXPECT_NEAR(left, 50.0f, 0.01f);
  ASSERT_LE(left, edge + margin);
  self->SetAnchor(UiSide::Left, target, 1.0f, margin);
  self->ResetAnchors();
  self->UpdateAnchors();
  EXPECT_NEAR(self->WorldRect().x0, -300.0f + 200.0f + margin, 0.01f);
  EXPECT_NEAR(self->Width(), 300.0f, 0.01f);
  EXPECT_NEAR(self->GetSides(&target->transform())[0].x, edge + margin, 0.01f);
  // The recorded anchor put back.
  self->Anchor(UiSide::Left) = initial;
  self->UpdateAnchors();
  EXPECT_NEAR(self->WorldRect().x0, -250.0f, 0.01f);
}

TEST_F(DriveButtonsTest, AMeterBarFollowsItsFractionAndTheArrowTurns) {
  Sprite* meter = Make<Sprite>("ObjectiveMeterContainer", "white");
  meter->SetSize(300, 30);
  meter->SetScreenAnchor(UiSide::Top, 1.0f, -20.0f);
  Sprite* bar = Make<Sprite>("ObjectiveMeterInnerBar", &meter->gameObject(), "white");
  bar->SetAnchors(meter, 5, 5, -5, -5);
  Step();
  const UiRect m = meter->WorldRect();
  for (const float r : {0.5f, 1.0f, 0.02f, 0.0f, 0.75f}) {
    SCOPED_TRACE(r);
    bar->Anchor(UiSide::Right).relative = r;
    bar->UpdateAnchors();
    const UiRect b = bar->WorldRect();
    EXPECT_NEAR(b.x0, m.x0 + 5, 0.01f);
    EXPECT_NEAR(b.x1, std::max(m.x0 + 5, m.x0 + 300 * r - 5), 0.01f);  // no room: no width, never negative
    EXPECT_NEAR(b.y0, m.y0 + 5, 0.01f);
    EXPECT_NEAR(b.y1, m.y1 - 5, 0.01f);
    EXPECT_GE(bar->Width(), 0.0f);
  }
  // The GPS arrow turns about its pivot.
  Sprite* arrow = Make<Sprite>("ArrowTransform", "white");
  arrow->SetSize(40, 80);
  arrow->transform().SetLocalEulerAngles({0, 0, 90});
  const UiRect a = arrow->WorldRect();
  EXPECT_NEAR(a.Width(), 80.0f, 0.01f);
  EXPECT_NEAR(a.Height(), 40.0f, 0.01f);
  const auto sides = arrow->GetSides(nullptr);
  EXPECT_NEAR(sides[1].x, -40.0f, 0.01f);  // the top side now points left (anticlockwise turn)
}

// ---- odd input ----

TEST_F(DriveButtonsTest, LabelsSurviveOddTextAndWidgetsSurviveOddSizes) {
  const std::string longText(20000, 'W');
  const std::vector<std::string> texts = {
      longText,
      "[FFEE00][b]unterminated",
      "[",
      "[-][-][/b][/i]",
      "[FFEE0",
      "[b]a[/b][/b]]]",
      ":nosuch: and :star: and ::: and :",
      "[url=x]link",
      "\n\n\n",
      std::string("\xff\xfe bad utf8 \xc3", 14),
      "",
  };
  Label* label = Make<Label>("Message", std::string(), 24.0f);
  label->SetSize(300, 100);
  Widget* zero = Make<Widget>("Zero", 0.0f, 0.0f);
  zero->interactive = true;
  Sprite* negative = Make<Sprite>("Negative", "white");
  negative->SetSize(-50, -10);
  EXPECT_EQ(negative->Width(), 0.0f);
  EXPECT_EQ(negative->Height(), 0.0f);
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    label->SetText(t);
    for (TextOverflow o : {TextOverflow::ShrinkContent, TextOverflow::ClampContent, TextOverflow::ResizeFreely,
                           TextOverflow::ResizeHeight}) {
      label->SetOverflow(o);
      label->SetSize(300, 100);
      root().Draw(nullptr);
      const Vec2 size = label->PrintedSize();
      EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y));
      EXPECT_TRUE(std::isfinite(label->Width()) && std::isfinite(label->Height()));
    }
  }
  // A label with no room at all.
  label->SetText("some text");
  label->SetOverflow(TextOverflow::ShrinkContent);
  label->SetSize(0, 0);
  root().Draw(nullptr);
  EXPECT_TRUE(std::isfinite(label->PrintedScale()));
  zero->SetSize(-5, 3);
  EXPECT_EQ(zero->Width(), 0.0f);
  // Sizes given at creation are held to the same rule.
  Widget* made = Make<Widget>("Made", -20.0f, std::nanf(""));
  EXPECT_EQ(made->Width(), 0.0f);
  EXPECT_EQ(made->Height(), 0.0f);
}

}  // namespace
