// Shared set-up of the renderer's pixel tests: one offscreen OpenGL context
// for the whole program (tests skip when none can be made), a world with a
// render system drawing into it, and pixel lookups with the origin at the
// bottom-left like the overlay's coordinates.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "support/SceneFixture.h"

namespace render_test {

inline engine::OffscreenContext* SharedContext(int width, int height) {
  static std::unique_ptr<engine::OffscreenContext> context;
  static bool tried = false;
  if (!tried) {
    tried = true;
    context = engine::OffscreenContext::Create(width, height);
  }
  if (context) context->MakeCurrent();
  return context.get();
}

struct Rgba {
  int r, g, b, a;
};

class GLSceneTest : public testing_support::SceneFixture {
 protected:
  static constexpr int kWidth = 160, kHeight = 120;

  void SetUp() override {
    if (!SharedContext(kWidth, kHeight)) GTEST_SKIP() << "no OpenGL context can be made here";
    renderer_ = engine::RenderSystem::Install(world(), engine::RenderBackendKind::OpenGL, kWidth, kHeight);
    ASSERT_STREQ(renderer_->BackendKind(), "OpenGL");
  }

  engine::RenderSystem& renderer() { return *renderer_; }

  // Renders one frame and keeps its pixels.
  void Frame() {
    Step(1);
    int w = 0, h = 0;
    ASSERT_TRUE(renderer_->ReadPixels(pixels_, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
  }

  // x from the left, y from the bottom.
  Rgba Pixel(int x, int y) const {
    const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
  }
  Rgba Center() const { return Pixel(kWidth / 2, kHeight / 2); }

  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  engine::RenderSystem* renderer_ = nullptr;
  std::vector<uint8_t> pixels_;
};

inline bool Near(const Rgba& p, const engine::Color& c, int tolerance = 6) {
  auto ch = [](float f) { return static_cast<int>(f * 255.0f + 0.5f); };
  return std::abs(p.r - ch(c.r)) <= tolerance && std::abs(p.g - ch(c.g)) <= tolerance &&
         std::abs(p.b - ch(c.b)) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

}  // namespace render_test
