// The overlay the root builds, checked without a renderer: draw order by
// panel and widget depth, panel alpha, clipping, hidden screens, toasts.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/ToastPresenter.h"

using namespace engine;

namespace {

// Each test builds widgets, steps the world so that the root rebuilds its overlay, then reads the
// vertices and commands of that last overlay. Four vertices make one quad and quads lie in draw
// order, so quad 0 is the furthest back. Nothing read here reflects a change to a widget until the
// next step.
class DrawTest : public ui_test::UiFixture {
 protected:
  // The colour of the first vertex of the i-th quad.
  uint32_t QuadColor(size_t i) { return root().LastOverlay().vertices.at(i * 4).rgba; }
  size_t QuadCount() { return root().LastOverlay().vertices.size() / 4; }
};

// The sprites are made in the order blue, red, green but must be drawn green, red, blue, so
// creation order alone cannot pass.
TEST_F(DrawTest, DepthOrdersWidgetsAndPanelDepthOrdersGroups) {
  GameObject* hud = world().CreateObject("Hud", &root().transform());
  hud->AddComponent<Panel>()->depth = 0;
  GameObject* popup = world().CreateObject("Popup", &root().transform());
  popup->AddComponent<Panel>()->depth = 10;
  Sprite* popupBack = Make<Sprite>("PopupBack", popup);  // depth 0, but its panel is on top
  popupBack->SetColor(Color::Blue());
  Sprite* top = Make<Sprite>("Top", hud);
  top->SetDepth(5);
  top->SetColor(Color::Red());
  Sprite* bottom = Make<Sprite>("Bottom", hud);
  bottom->SetDepth(1);
  bottom->SetColor(Color::Green());
  Step();
  // Checked with an assert because QuadColor throws when the quad does not exist.
  ASSERT_EQ(QuadCount(), 3u);
  EXPECT_EQ(QuadColor(0), Color::Green().ToRgba8());
  EXPECT_EQ(QuadColor(1), Color::Red().ToRgba8());
  EXPECT_EQ(QuadColor(2), Color::Blue().ToRgba8());
  // One texture and no clip: a single command.
  EXPECT_EQ(root().LastOverlay().commands.size(), 1u);
}

TEST_F(DrawTest, HiddenScreensAndFadedPanelsDrawNothingAndAlphaMultiplies) {
  GameObject* screen = world().CreateObject("Screen", &root().transform());
  Panel* panel = screen->AddComponent<Panel>();
  Sprite* s = Make<Sprite>("S", screen);
  s->SetColor(Color(1, 1, 1, 0.5f));
  panel->alpha = 0.5f;
  Step();
  ASSERT_EQ(QuadCount(), 1u);
  // Alpha is the top byte: 0.5 from the sprite times 0.5 from the panel, times 255, is 63.75,
  // which rounds to 64.
  EXPECT_EQ(QuadColor(0) >> 24, 64u);  // 0.25 alpha
  panel->alpha = 0.0f;
  Step();
  EXPECT_EQ(QuadCount(), 0u);
  // Opaque again, so that only the inactive object can account for the empty overlay.
  panel->alpha = 1.0f;
  screen->SetActive(false);
  Step();
  EXPECT_EQ(QuadCount(), 0u);
}

TEST_F(DrawTest, ClippingPanelsSetAScissorInPixels) {
  root().SetScreenSize(1920, 1080);
  GameObject* view = world().CreateObject("View", &root().transform());
  Panel* panel = view->AddComponent<Panel>();
  panel->clipping = true;
  panel->clipSize = {200, 100};
  Make<Sprite>("Inside", view);
  Make<Sprite>("Outside");  // not under the panel
  Step();
  const auto& cmds = root().LastOverlay().commands;
  ASSERT_EQ(cmds.size(), 2u);
  // The order of the two commands is left open; whichever one has a clip is taken.
  const OverlayClip& clip = cmds[0].clip.enabled ? cmds[0].clip : cmds[1].clip;
  EXPECT_TRUE(clip.enabled);
  // 1080 pixels over 720 units is 1.5 pixels per unit, so 200 by 100 units become 300 by 150
  // pixels around the centre (960, 540).
  EXPECT_EQ(clip.x, 960 - 150);
  EXPECT_EQ(clip.y, 540 - 75);
  EXPECT_EQ(clip.width, 300);
  EXPECT_EQ(clip.height, 150);
  EXPECT_FALSE((cmds[0].clip.enabled ? cmds[1] : cmds[0]).clip.enabled);
}

TEST_F(DrawTest, SlicedSpritesKeepTheirCornersAndFilledOnesShowAPart) {
  Sprite* sliced = Make<Sprite>("Sliced", "panel", SpriteType::Sliced);
  sliced->SetSize(300, 100);
  Step();
  // Three columns by three rows.
  EXPECT_EQ(QuadCount(), 9u);
  // The bottom-left corner quad is border-sized (16 units) whatever the widget's size.
  const auto& v = root().LastOverlay().vertices;
  EXPECT_NEAR(v[2].x - v[0].x, 16.0f, 0.01f);
  // Removed so that the bar's quad is the only one left to count.
  world().DestroyImmediate(&sliced->gameObject());
  Sprite* bar = Make<Sprite>("Bar", "white", SpriteType::Filled);
  bar->SetSize(200, 20);
  bar->fillAmount = 0.25f;
  Step();
  ASSERT_EQ(QuadCount(), 1u);
  // Vertices 0 and 2 are opposite corners, so their x differs by the drawn width: 0.25 * 200 = 50.
  EXPECT_NEAR(root().LastOverlay().vertices[2].x - root().LastOverlay().vertices[0].x, 50.0f, 0.01f);
}

TEST_F(DrawTest, UnknownSpriteNamesLogOnceAndDrawPlain) {
  Log::ClearRecent();
  Make<Sprite>("Bad", "no_such_picture");
  // Several frames, since a warning repeated on each draw would show up as a count above one.
  Step(3);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 1u);
  EXPECT_EQ(QuadCount(), 1u);
}

TEST_F(DrawTest, ToastsFadeInStayFadeOutAndQueue) {
  SetFrameTime(0.05);
  root().ShowToast("Keyboard detected");
  root().ShowToast("Second");
  Step();
  auto* toasts = world().FindObjectOfType<ToastPresenter>();
  ASSERT_NE(toasts, nullptr);
  EXPECT_EQ(toasts->Current(), "Keyboard detected");
  EXPECT_EQ(toasts->QueuedCount(), 1u);
  EXPECT_GT(toasts->CurrentAlpha(), 0.0f);
  EXPECT_LT(toasts->CurrentAlpha(), 1.0f);
  // Ten frames of 0.05 s add half a second, enough to finish the fade-in.
  Step(10);
  EXPECT_FLOAT_EQ(toasts->CurrentAlpha(), 1.0f);
  EXPECT_GT(QuadCount(), 9u);    // background and text
  world().time().timeScale = 0;  // toasts run on real time
  // About 2.85 s have now passed since the toasts were requested, and the first has given way to
  // the queued one.
  StepSeconds(2.3);
  EXPECT_EQ(toasts->Current(), "Second");
  StepSeconds(2.6);
  EXPECT_EQ(toasts->Current(), "");
  Step();
  EXPECT_EQ(QuadCount(), 0u);
}

}  // namespace
