// The window against a real SDL video driver and OpenGL context: under Xvfb
// when DISPLAY is set, otherwise SDL's offscreen driver. Skips when neither
// gives a window. Also the frame pacer's schedule, with a made-up clock.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowSystem.h"

using namespace engine;

namespace {

std::unique_ptr<Window> OpenTestWindow(std::string* error) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowSettings settings;
  settings.title = "window test";
  settings.width = 320;
  settings.height = 200;
  return Window::Open(settings, error);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = OpenTestWindow(&error);
    if (!window_) GTEST_SKIP() << "no window: " << error;
  }
  std::unique_ptr<Window> window_;
};

void PushKey(SDL_Keycode key, bool down) {
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

}  // namespace

TEST_F(WindowTest, HasACoreContextOfAtLeast33AndClearsToItsColour) {
  EXPECT_GE(epoxy_gl_version(), 33);
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  const PixelSize pixels = window_->DrawableSize();
  EXPECT_GT(pixels.width, 0);
  EXPECT_GT(pixels.height, 0);
  EXPECT_GE(window_->PixelScale(), 1.0f);
  EXPECT_GT(window_->Dpi(), 0.0f);

  window_->SetClearColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
  window_->Clear();
  unsigned char rgba[4] = {0, 0, 0, 0};
  glReadPixels(pixels.width / 2, pixels.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[1], 0);
  EXPECT_EQ(rgba[2], 0);
  window_->SwapBuffers();

  window_->SetTitle("Siren Rider - 60 fps");
  EXPECT_EQ(window_->Title(), "Siren Rider - 60 fps");
}

TEST_F(WindowTest, F11TogglesFullscreen) {
  ASSERT_FALSE(window_->IsFullscreen());
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F11;
  EXPECT_FALSE(window_->HandleEvent(e));  // still left for input
  EXPECT_TRUE(window_->IsFullscreen());
  window_->HandleEvent(e);
  EXPECT_FALSE(window_->IsFullscreen());
}

TEST_F(WindowTest, TheWindowSystemFeedsInputAndQuitsOnClose) {
  World world;
  auto* input = &InputSystem::Install(world);
  auto* system = world.AddSystem(std::make_unique<WindowSystem>(world, std::move(window_), input));
  system->SetPacing(false);
  world.Tick(1.0 / 60.0);  // drain what the window's opening queued

  PushKey(SDLK_UP, true);
  SDL_Event click;
  SDL_zero(click);
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  click.button.x = 10;
  click.button.y = 20;
  SDL_PushEvent(&click);
  world.Tick(1.0 / 60.0);
  EXPECT_TRUE(input->GetKeyDown(KeyCode::UpArrow));
  ASSERT_EQ(input->TouchCount(), 1);
  // Framebuffer pixels, origin bottom-left.
  const PixelSize pixels = system->window().DrawableSize();
  const float scale = system->window().PixelScale();
  EXPECT_FLOAT_EQ(input->GetTouch(0).position.x, 10.0f * scale);
  EXPECT_FLOAT_EQ(input->GetTouch(0).position.y, static_cast<float>(pixels.height) - 20.0f * scale);
  EXPECT_FALSE(world.QuitRequested());

  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  world.Tick(1.0 / 60.0);
  EXPECT_TRUE(world.QuitRequested());
}

TEST_F(WindowTest, FingersBecomeTouchesAndLosingFocusLetsGoOfEverything) {
  World world;
  auto* input = &InputSystem::Install(world);
  auto* system = world.AddSystem(std::make_unique<WindowSystem>(world, std::move(window_), input));
  system->SetPacing(false);
  world.Tick(1.0 / 60.0);
  const PixelSize pixels = system->window().DrawableSize();

  SDL_Event finger;
  SDL_zero(finger);
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 12345;
  finger.tfinger.x = 0.25f;  // normalised, origin top-left
  finger.tfinger.y = 0.25f;
  SDL_PushEvent(&finger);
  PushKey(SDLK_w, true);
  world.Tick(1.0 / 60.0);
  ASSERT_EQ(input->TouchCount(), 1);
  const Touch t = input->GetTouch(0);
  EXPECT_GE(t.fingerId, 1);  // 0 is the mouse
  EXPECT_FLOAT_EQ(t.position.x, 0.25f * static_cast<float>(pixels.width));
  EXPECT_FLOAT_EQ(t.position.y, 0.75f * static_cast<float>(pixels.height));
  EXPECT_TRUE(input->GetKey(KeyCode::W));

  SDL_Event focus;
  SDL_zero(focus);
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  world.Tick(1.0 / 60.0);
  EXPECT_FALSE(input->GetKey(KeyCode::W));
  EXPECT_TRUE(input->GetKeyUp(KeyCode::W));
  ASSERT_EQ(input->TouchCount(), 1);
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_FALSE(world.QuitRequested());  // the game keeps running in the background
}

TEST(FramePacer, HoldsTheTargetRateAndRestartsWhenFarBehind) {
  using namespace std::chrono;
  using Clock = FramePacer::Clock;
  FramePacer pacer;
  const Clock::time_point t0{};
  const auto ms = [](double v) { return duration_cast<Clock::duration>(duration<double, std::milli>(v)); };
  struct Step {
    double nowMs;
    int fps;
    double expectedWaitMs;
  };
  // 50 fps: 20 ms periods from the first paced frame at t = 0.
  const Step steps[] = {
      {0, 50, 0},                  // first paced frame starts the schedule (next due at 20)
      {5, 50, 15},                 // early: wait to 20 (next due at 40)
      {45, 50, 0},                 // 5 ms late: no wait, keep the schedule (next due at 60)
      {50, 50, 10},                // catches up
      {200, 50, 0},                // far behind: restart (next due at 220)
      {210, 50, 10}, {215, 0, 0},  // unpaced
      {216, 100, 0},               // a new rate starts a new schedule (next due at 226)
      {220, 100, 6},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.nowMs);
    const auto wait = pacer.NextWait(t0 + ms(s.nowMs), s.fps);
    const double waitMs = duration<double, std::milli>(wait).count();
    EXPECT_NEAR(waitMs, s.expectedWaitMs, 1e-3);
  }
}
