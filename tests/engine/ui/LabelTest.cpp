// Labels: layout of real DejaVu text headless — wrapping, shrinking,
// resizing, bold, icons, links — and the fallback when a font is missing.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiSystem.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

// Labels are made through the fixture, given a size and an overflow mode, and then asked for line
// count, printed size and scale. Those getters are read straight after the setters with no frame
// in between, so layout has to be current whenever it is asked for. Step comes in where the drawn
// vertices matter or a frame should pass before pointer input. The last two tests do without scene
// and Label and drive a FontCache on its own UiAtlas, covering missing font files and a full
// atlas.
class LabelTest : public ui_test::UiFixture {};

TEST_F(LabelTest, WrapsAtTheWidthAndBreaksLines) {
  Label* label = Make<Label>("L", "one two three four five six seven eight", 24.0f);
  label->SetSize(150, 400);
  label->SetOverflow(TextOverflow::ClampContent);
  EXPECT_GT(label->LineCount(), 2);
  EXPECT_LE(label->PrintedSize().x, 150.0f + 0.5f);
  label->SetWrap(false);
  EXPECT_EQ(label->LineCount(), 1);
  // The text holds one real newline and one backslash followed by the letter n. Both must break
  // the line, and they must do so with wrapping off, so the count is three.
  label->SetText("a\nb\\nc");
  EXPECT_EQ(label->LineCount(), 3);
}

TEST_F(LabelTest, ShrinksToFitAndResizesToTheText) {
  Label* label = Make<Label>("L", "A long caption that cannot fit", 40.0f);
  label->SetSize(200, 50);
  label->SetWrap(false);
  // No overflow mode has been set here, so shrinking is what a new Label does by itself. The lower
  // bound catches a scale that collapses towards zero instead of settling on a fit.
  const float scale = label->PrintedScale();
  EXPECT_LT(scale, 1.0f);
  EXPECT_GT(scale, 0.1f);
  EXPECT_LE(label->PrintedSize().x, 200.5f);
  EXPECT_LE(label->PrintedSize().y, 50.5f);

  // From here the rectangle follows the text instead of the other way round: the width of 200 is
  // given up, the scale returns to 1 and the label grows past its old box.
  label->SetOverflow(TextOverflow::ResizeFreely);
  const Vec2 printed = label->PrintedSize();
  EXPECT_NEAR(label->Width(), std::ceil(printed.x), 1.0f);
  EXPECT_GT(label->Width(), 200.0f);
  EXPECT_FLOAT_EQ(label->PrintedScale(), 1.0f);
}

TEST_F(LabelTest, BoldIsWiderAndIconsTakeRoom) {
  Label* regular = Make<Label>("R", "bold", 32.0f);
  Label* bold = Make<Label>("B", "[b]bold[/b]", 32.0f);
  Label* icon = Make<Label>("I", "bold :star:", 32.0f);
  for (Label* l : {regular, bold, icon}) {
    l->SetOverflow(TextOverflow::ResizeFreely);
  }
  // The 5 % margin keeps a rounding difference from passing as bold. Likewise the icon has to add
  // at least 25 units at font size 32, more than a stray space could explain.
  EXPECT_GT(bold->PrintedSize().x, regular->PrintedSize().x * 1.05f);
  EXPECT_GT(icon->PrintedSize().x, regular->PrintedSize().x + 25.0f);
}

TEST_F(LabelTest, AlignmentPlacesTheLinesInTheRectangle) {
  struct Case {
    TextAlignment h;
    VerticalAlignment v;
    float expectLeft, expectTop;  // of the printed block, relative to the rect; -1: centred
  } cases[] = {{TextAlignment::Left, VerticalAlignment::Top, 0, 0},
               {TextAlignment::Right, VerticalAlignment::Bottom, 1, 1},
               {TextAlignment::Center, VerticalAlignment::Middle, -1, -1}};
  for (const Case& c : cases) {
    Label* l = Make<Label>("L", "Align", 24.0f);
    l->SetSize(400, 200);
    l->SetAlignment(c.h);
    l->SetVerticalAlignment(c.v);
    Step();
    // Where the glyph quads are, in UI units (the root maps 1:1 at 720 pixels).
    const auto& v = root().LastOverlay().vertices;
    ASSERT_FALSE(v.empty());
    // The box starts inside out, so the first vertex replaces all four bounds.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& p : v) {
      // Vertices are in pixels from a screen corner. Taking off half of 1280x720 puts the origin
      // at the centre, where the label sits, so its 400x200 rectangle spans -200 to 200 and -100
      // to 100.
      x0 = std::min(x0, p.x - 640);
      x1 = std::max(x1, p.x - 640);
      y0 = std::min(y0, p.y - 360);
      y1 = std::max(y1, p.y - 360);
    }
    if (c.expectLeft == 0) {
      EXPECT_NEAR(x0, -200, 4);
    }
    if (c.expectLeft == 1) {
      EXPECT_NEAR(x1, 200, 4);
    }
    if (c.expectLeft < 0) {
      EXPECT_NEAR((x0 + x1) * 0.5f, 0, 4);
    }
    if (c.expectTop == 0) {
      // The y axis points up, so text aligned to the top is checked by its largest y. The
      // tolerance is wider than sideways because glyphs need not fill the height of their line.
      EXPECT_NEAR(y1, 100, 10);
    }
    if (c.expectTop == 1) {
      EXPECT_NEAR(y0, -100, 10);
    }
    if (c.expectTop < 0) {
      EXPECT_NEAR((y0 + y1) * 0.5f, 0, 6);
    }
    // The overlay holds the vertices of the whole UI, so a label left alive would widen the box
    // measured for the next case.
    world().DestroyImmediate(&l->gameObject());
  }
}

TEST_F(LabelTest, LinksAreFoundUnderThePointerAndClickable) {
  Label* label = Make<Label>("L", "go [url=https://example.org]here[/url]", 30.0f);
  label->SetOverflow(TextOverflow::ResizeFreely);
  label->interactive = true;
  Step();
  const UiRect r = label->WorldRect();
  // The rectangle hugs the text, so 3 units in from the left is on "go", outside the link, and 8
  // units in from the right is on the end of "here".
  EXPECT_EQ(label->UrlAt({r.x0 + 3, r.Center().y}), "");
  EXPECT_EQ(label->UrlAt({r.x1 - 8, r.Center().y}), "https://example.org");
  std::string clicked;
  label->onUrlClick.Add([&](const std::string& url) { clicked = url; });
  // UrlAt takes UI units while HandlePointer takes pixels, hence the conversion. Press and release
  // at the same point make the click.
  const Vec2 px = Px({r.x1 - 8, r.Center().y});
  root().HandlePointer(0, px, PointerPhase::Began);
  root().HandlePointer(0, px, PointerPhase::Ended);
  EXPECT_EQ(clicked, "https://example.org");
}

TEST_F(LabelTest, TextIsRasterisedAtScreenResolution) {
  Label* label = Make<Label>("L", "Scale", 24.0f);
  label->SetOverflow(TextOverflow::ResizeFreely);
  const Vec2 at720 = label->PrintedSize();
  // 1080 / 720 gives 1.5 pixels per unit. The size is asked for again without a frame, so the new
  // resolution must already count in the layout.
  root().SetScreenSize(1920, 1080);
  const Vec2 at1080 = label->PrintedSize();
  // Same size in UI units (within rounding), drawn with 1.5x the pixels.
  EXPECT_NEAR(at1080.x, at720.x, 2.0f);
  Step();
  EXPECT_GT(root().LastOverlay().vertices.size(), 0u);
}

TEST_F(LabelTest, AbsurdSizesAndTextsAreSurvived) {
  struct Case {
    const char* text;
    float fontSize, width, height;
  } cases[] = {{"huge", 1e9f, 100, 100}, {"nan", std::nanf(""), 100, 100},        {"zero box", 24, 0, 0},
               {"", 24, 100, 100},       {"[b][sup][url=x]:star:", 24, 100, 100}, {"\xFF\xFE broken", 24, 100, 100}};
  for (const Case& c : cases) {
    Label* l = Make<Label>("L", c.text, c.fontSize);
    l->SetSize(c.width, c.height);
    EXPECT_GE(l->LineCount(), 1) << c.text;
    // A comparison with NaN is false, so this also fails if the NaN font size leaks into the
    // layout. The zero box is allowed 1.5 units of height, the others 100.5.
    EXPECT_LE(l->PrintedSize().y, std::max(c.height, 1.0f) + 0.5f) << c.text;
    Step();
    world().DestroyImmediate(&l->gameObject());
  }
}

TEST(FontFallback, MissingFontsLogOneLineEachAndDrawBoxes) {
  testing_support::LogCapture logCapture;
  UiAtlas atlas;
  FontCache fonts(atlas);
  // Load returns false as soon as one face is missing, even if the other one loaded, as the second
  // half shows. HasRegularFace tells the two situations apart.
  EXPECT_FALSE(fonts.Load("/nonexistent/Regular.ttf", "/nonexistent/Bold.ttf"));
  EXPECT_EQ(Log::Count(LogLevel::Error), 2u);
  EXPECT_FALSE(fonts.HasRegularFace());
  const GlyphInfo& g = fonts.Glyph(false, 20, U'A');
  EXPECT_GT(g.advance, 0);
  EXPECT_TRUE(g.inAtlas);
  EXPECT_GT(fonts.Metrics(false, 20).lineHeight, 0);
  const GlyphInfo& space = fonts.Glyph(false, 20, U' ');
  EXPECT_FALSE(space.inAtlas);

  // Bold alone missing: the regular face is made heavier instead.
  Log::ClearRecent();
  EXPECT_FALSE(fonts.Load(FontCache::kRegularPath, "/nonexistent/Bold.ttf"));
  EXPECT_EQ(Log::Count(LogLevel::Error), 1u);
  EXPECT_TRUE(fonts.HasRegularFace());
  const float regular = fonts.Glyph(false, 32, U'm').advance, bold = fonts.Glyph(true, 32, U'm').advance;
  EXPECT_GT(bold, regular);
}

TEST(FontCacheAtlas, AFullGlyphAreaIsEmptiedAtTheNextFrame) {
  testing_support::LogCapture logCapture;
  UiAtlas atlas;
  FontCache fonts(atlas);
  fonts.Load();
  const long generation = atlas.Generation();
  // Large glyphs of many characters overflow the atlas.
  for (char32_t c = 0x41; c < 0x41 + 400 && !fonts.atlasOverflowed; ++c) fonts.Glyph(c % 2, 200, c);
  // The loop stops at the first glyph that finds no room, alternating between regular and bold on
  // the way. Overflow only raises the flag; the emptying is left to BeginFrame.
  EXPECT_TRUE(fonts.atlasOverflowed);
  fonts.BeginFrame();
  // One emptying raises the generation by exactly one, which is how a holder of old glyph
  // positions can tell that they no longer apply.
  EXPECT_EQ(atlas.Generation(), generation + 1);
  EXPECT_TRUE(fonts.Glyph(false, 200, U'A').inAtlas);
}

}  // namespace
