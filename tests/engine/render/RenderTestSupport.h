// Shared set-up of the renderer's pixel tests: one offscreen OpenGL context
// for the whole program (tests skip when none can be made), a world with a
// render system drawing into it, and pixel lookups with the origin at the
// bottom-left like the overlay's coordinates; a plain scene (black
// background, no fog) where unlit surfaces show their exact colours.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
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

// Counts the visibility callbacks its object's renderer sends.
class CountsVisibility : public engine::Component {
 public:
  int becameVisible = 0, becameInvisible = 0;
  void OnBecameVisible() override { ++becameVisible; }
  void OnBecameInvisible() override { ++becameInvisible; }
  unsigned Phases() const override { return 0; }
};

struct Rgba {
  int r, g, b, a;
};

class GLSceneTest : public testing_support::SceneFixture {
 protected:
  static constexpr int kWidth = 160, kHeight = 120;

  void SetUp() override {
    if (!SharedContext(kWidth, kHeight)) GTEST_SKIP() << "no OpenGL context can be made here";
    renderer_ = &engine::RenderSystem::Install(
        world(),
        {.backend = engine::RenderBackendKind::OpenGL, .framebufferWidth = kWidth, .framebufferHeight = kHeight});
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

inline engine::MaterialPtr Flat(const engine::Color& c) {
  auto m = std::make_shared<engine::Material>();
  m->baseColor = c;
  m->lit = false;
  return m;
}

// A black-background camera at the origin looking along +Z, no fog: every
// unlit surface shows its exact colour.
class PlainSceneTest : public GLSceneTest {
 protected:
  void SetUp() override {
    GLSceneTest::SetUp();
    if (IsSkipped()) return;
    renderer().settings().fog = false;
    engine::GameObject* cam = world().CreateObject("Camera");
    camera = cam->AddComponent<engine::Camera>();
    camera->clear = engine::CameraClear::SolidColor;
    camera->backgroundColor = engine::Color::Black();
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 200.0f;
  }

  engine::GameObject* AddBox(const char* name, const engine::Vec3& at, engine::MaterialPtr material,
                             float size = 1.0f) {
    static engine::MeshPtr box = std::make_shared<engine::Mesh>(engine::MeshBuilder::Box({1, 1, 1}));
    engine::GameObject* o = world().CreateObject(name);
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(engine::Vec3::One() * size);
    o->AddComponent<engine::MeshRenderer>(box, std::move(material));
    return o;
  }

  // Screen position of a world point, in pixels from the bottom-left.
  void ScreenOf(const engine::Vec3& p, int& x, int& y) const {
    const engine::Vec3 v = camera->WorldToViewportPoint(p, static_cast<float>(kWidth) / kHeight);
    x = static_cast<int>(v.x * kWidth);
    y = static_cast<int>(v.y * kHeight);
  }

  engine::Camera* camera = nullptr;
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
