/*
 * Opens an SDL window with an OpenGL 3.3 core context and wraps its size, fullscreen, focus and
 * drawing calls. Open either returns a window that is ready to draw or returns null with a reason,
 * and the destructor releases whatever had been created. After that, HandleEvent turns SDL events
 * into close and focus flags, while Clear and SwapBuffers begin and end a frame.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace engine {

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    if (error) *error = why;
    return nullptr;
  };
  // The game keeps running in the background and never lets the screen sleep.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot start video: ") + SDL_GetError());

  std::unique_ptr<Window> w(new Window());
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both calls.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, settings.width), std::max(1, settings.height), flags);
  if (!w->window_) {
    // The text is copied before the video shutdown can disturb SDL's error. The destructor skips
    // its shutdown when window_ is null, so this path must balance SDL_InitSubSystem itself.
    const std::string why = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(why);
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail(std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
  // epoxy reports the version as ten times major plus minor, so 3.3 gives 33; it needs the context
  // to be current. On failure, w's destructor frees the context and window.
  if (epoxy_gl_version() < 33) return fail("the OpenGL context is older than 3.3");
  w->glVersion_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // Adaptive vsync where the driver has it, plain vsync otherwise.
  if (settings.vsync) w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  if (!settings.vsync) SDL_GL_SetSwapInterval(0);
  SDL_DisableScreenSaver();
  w->Clear();
  Log::Info("Window " + std::to_string(w->DrawableSize().width) + "x" + std::to_string(w->DrawableSize().height) +
            ", OpenGL " + w->glVersion_ + (w->vsync_ ? ", vsync" : ", no vsync"));
  return w;
}

Window::~Window() {
  // The context goes before the window it was made for.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

std::string Window::Title() const { return SDL_GetWindowTitle(window_); }

void Window::SetFullscreen(bool fullscreen) {
  if (fullscreen == IsFullscreen()) return;
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    Log::Warning(std::string("Cannot switch fullscreen: ") + SDL_GetError());
}

// The desktop flag includes the plain fullscreen bit, so either fullscreen mode counts.
bool Window::IsFullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

PixelSize Window::Size() const {
  PixelSize s;
  SDL_GetWindowSize(window_, &s.width, &s.height);
  return s;
}

PixelSize Window::DrawableSize() const {
  PixelSize s;
  SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
  return s;
}

// Pixels per window unit: 2560 pixels across 1280 units gives 2. A zero width gives 1 instead of
// dividing by zero.
float Window::PixelScale() const {
  const PixelSize points = Size();
  const PixelSize pixels = DrawableSize();
  return points.width > 0 ? static_cast<float>(pixels.width) / static_cast<float>(points.width) : 1.0f;
}

float Window::Dpi() const {
  float ddpi = 0.0f;
  const int display = SDL_GetWindowDisplayIndex(window_);
  // The negated comparison rejects NaN as well as zero and negative values.
  if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || !(ddpi > 0.0f)) return 96.0f;
  return ddpi;
}

void Window::Clear() {
  const PixelSize s = DrawableSize();
  // Set on each clear, so the viewport follows a resize. glClear obeys the scissor test and write
  // masks, so state left by other drawing can limit it.
  glViewport(0, 0, s.width, s.height);
  glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

bool Window::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        // Regaining focus does not reset focusLost_, so a brief loss stays noticeable.
        focusLost_ = true;
      }
      return true;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullscreen();
      return false;  // the key is input too
    default:
      return false;
  }
}

}  // namespace engine
