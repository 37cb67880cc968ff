// Screenshots of the UI in a real OpenGL context (Mesa's software renderer
// without a display), checked by pixels: markup colours, bold and icons, and
// a button anchored to a corner at two screen sizes. Skips when no OpenGL
// context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/ui_gallery/UiGalleryScene.h"
#include "engine/render/Camera.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "support/LogCapture.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

// One context for the whole program, big enough for the largest screen tested.
OffscreenContext* SharedContext() {
  static std::unique_ptr<OffscreenContext> context;
  // Kept apart from the pointer so that a failed attempt is remembered too: later tests get null
  // at once instead of trying again.
  static bool tried = false;
  if (!tried) {
    tried = true;
    context = OffscreenContext::Create(1920, 1080);
  }
  // Done on every call, not just after creation, so the context is current for whichever test
  // asks.
  if (context) context->MakeCurrent();
  return context.get();
}

struct Px {
  int r, g, b;
};

// Each test builds its UI first, then calls Frame, which draws and copies the picture into
// pixels_, width_ and height_. At and Measure read only that copy, so they show the last Frame and
// not later changes to the scene.
class UiPixelTest : public testing_support::SceneFixture {
 protected:
  testing_support::LogCapture log_;
  void SetUp() override {
    // The skip leaves SetUp before a renderer is installed, and GoogleTest then does not run the
    // test body.
    if (!SharedContext()) GTEST_SKIP() << "no OpenGL context can be made here";
    renderer_ = &RenderSystem::Install(
        world(), {.backend = RenderBackendKind::OpenGL, .framebufferWidth = 1280, .framebufferHeight = 720});
    // Makes sure the pixels come from OpenGL and not from another backend.
    ASSERT_STREQ(renderer_->BackendKind(), "OpenGL");
    auto* cam = world().CreateObject("Camera")->AddComponent<Camera>();
    cam->clear = CameraClear::SolidColor;
    // Black matches none of the colour kinds in Measure, so the background adds nothing to the
    // counts.
    cam->backgroundColor = Color::Black();
  }

  UiRoot& MakeRoot() { return *world().CreateObject("UI Root")->AddComponent<UiRoot>(); }

  void Frame(const std::string& pngName = "") {
    Step(1);
    ASSERT_TRUE(renderer_->ReadPixels(pixels_, width_, height_));
    if (!pngName.empty()) RenderSystem::WritePng(std::string(SR_BINARY_DIR) + "/" + pngName, width_, height_, pixels_);
  }
  // x from the left, y from the bottom.
  Px At(int x, int y) const {
    // Rows are stored from the top with four bytes per pixel, so y is flipped. At 1280x720, At(0,
    // 0) reads row 719 and starts at byte 719 * 1280 * 4 = 3681280. There is no range check: x and
    // y must lie inside the picture.
    const size_t i = (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }

  // Pixel counts of a horizontal band, by kind.
  struct Band {
    int red = 0, white = 0, gold = 0;
    // The starting values lie beyond any real column, so the first match replaces them. If nothing
    // matches, the minimum stays huge and the maximum stays -1.
    int whiteMinX = 1 << 30, whiteMaxX = -1, goldMinX = 1 << 30;
  };
  // Row y0 is included and y1 is not.
  Band Measure(int y0, int y1) const {
    Band b;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < width_; ++x) {
        const Px p = At(x, y);
        if (p.r > 170 && p.g < 80 && p.b < 80) ++b.red;
        if (p.r > 170 && p.g > 170 && p.b > 170) {
          ++b.white;
          b.whiteMinX = std::min(b.whiteMinX, x);
          b.whiteMaxX = std::max(b.whiteMaxX, x);
        }
        // The blue and green limits keep the three kinds apart, so a pixel counts at most once.
        // Dim pixels at smoothed edges fall into none of them.
        if (p.r > 200 && p.g > 140 && p.g < 235 && p.b < 90) {
          ++b.gold;
          b.goldMinX = std::min(b.goldMinX, x);
        }
      }
    return b;
  }

  RenderSystem* renderer_ = nullptr;
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
};

TEST_F(UiPixelTest, MarkupDrawsRedBoldAndAnIcon) {
  UiRoot& root = MakeRoot();
  auto add = [&](const char* name, const char* text, float y) {
    Label* l = world().CreateObject(name, &root.transform())->AddComponent<Label>(text, 48.0f);
    l->SetOverflow(TextOverflow::ResizeFreely);
    // With the pivot at the left middle, x = -400 is the left edge of both labels whatever their
    // width, and y is the middle of the line.
    l->SetPivot({0, 0.5f});
    l->transform().SetLocalPosition({-400, y, 0});
  };
  add("WithBold", "[FF0000]red[-] [b]bold[/b] :star:", 100);
  add("Regular", "[FF0000]red[-] bold :star:", -100);
  Frame("ui_markup.png");
  // Row 360 is the middle of the screen and one unit is one pixel, so this band covers rows 425 to
  // 494 and the other 225 to 294. They do not overlap, so neither label counts towards the other.
  const Band bold = Measure(360 + 100 - 35, 360 + 100 + 35);
  const Band regular = Measure(360 - 100 - 35, 360 - 100 + 35);
  // "red" is red.
  EXPECT_GT(bold.red, 150);
  EXPECT_GT(regular.red, 150);
  // "bold" in bold is heavier and wider than in the regular face.
  EXPECT_GT(bold.white, regular.white * 1.2) << bold.white << " vs " << regular.white;
  EXPECT_GT(bold.whiteMaxX - bold.whiteMinX, regular.whiteMaxX - regular.whiteMinX);
  // The star icon is drawn, after the text.
  EXPECT_GT(bold.gold, 300);
  EXPECT_GT(bold.goldMinX, bold.whiteMaxX);
  EXPECT_GT(regular.gold, 300);
}

TEST_F(UiPixelTest, ACornerAnchoredButtonStaysInTheCornerAtBothSizes) {
  UiRoot& root = MakeRoot();
  Sprite* button = world().CreateObject("Corner", &root.transform())->AddComponent<Sprite>("white");
  button->SetSize(120, 60);
  button->SetColor(Color::Red());
  // Anchors the right edge to the screen's right side, 20 units inwards; the next call does the
  // same at the top.
  button->SetScreenAnchor(UiSide::Right, 1.0f, -20);
  button->SetScreenAnchor(UiSide::Top, 1.0f, -20);
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{1280, 720}, Size{1920, 1080}}) {
    SCOPED_TRACE(s.w);
    renderer_->SetFramebufferSize(s.w, s.h);
    Frame("ui_corner_" + std::to_string(s.w) + ".png");
    // Confirms that the picture read back has the new size before positions are worked out from
    // it.
    ASSERT_EQ(width_, s.w);
    const float k = s.h / 720.0f;  // pixels per UI unit
    const int right = static_cast<int>(s.w - 20 * k), top = static_cast<int>(s.h - 20 * k);
    // The far edges lie at margin plus size: 20 + 120 sideways and 20 + 60 down. At 1280x720 the
    // button covers x 1140 to 1260 and y 640 to 700; at 1920x1080 it covers 1710 to 1890 and 960
    // to 1050.
    const int left = static_cast<int>(s.w - 140 * k), bottom = static_cast<int>(s.h - 80 * k);
    auto isRed = [](Px p) { return p.r > 200 && p.g < 40 && p.b < 40; };
    auto isBlack = [](Px p) { return p.r < 30 && p.g < 30 && p.b < 30; };
    // Two opposite corners are probed 3 pixels inside, then each of the four edges is crossed by 3
    // pixels. The gap keeps rounding at the border out of the result, and together the probes pin
    // down both position and size.
    EXPECT_TRUE(isRed(At(right - 3, top - 3)));
    EXPECT_TRUE(isRed(At(left + 3, bottom + 3)));
    EXPECT_TRUE(isBlack(At(right + 3, top - 3)));
    EXPECT_TRUE(isBlack(At(right - 3, top + 3)));
    EXPECT_TRUE(isBlack(At(left - 3, bottom + 3)));
    EXPECT_TRUE(isBlack(At(left + 3, bottom - 3)));
  }
}

TEST_F(UiPixelTest, TheGalleryDrawsEveryWidgetKind) {
  // The scene is built by name below, so it has to be registered first.
  content::UiGalleryScene::Register();
  ASSERT_TRUE(world().BuildScene(content::UiGalleryScene::kName));
  for (int i = 0; i < 20; ++i) Step(1);
  Frame("ui_gallery.png");
  // Not blank: many distinct colours over the background.
  std::vector<uint32_t> colours;
  for (int y = 0; y < height_; y += 7)
    for (int x = 0; x < width_; x += 7) {
      const Px p = At(x, y);
      // Keeps the top four bits of each channel, so nearly equal shades merge: (255, 128, 0)
      // becomes 0xF80. Smooth gradients therefore add fewer colours to the count.
      colours.push_back((p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4));
    }
  // std::unique drops only equal neighbours, so the list must be sorted first.
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  EXPECT_GT(colours.size(), 40u);
  EXPECT_GT(renderer_->stats().drawCalls, 0);
}

}  // namespace
