// Window: the game's desktop window with its OpenGL 3.3 core context. It is
// resizable, high-DPI aware (the framebuffer may have more pixels than the
// window has points), switches between a window and desktop fullscreen, keeps
// the screen from sleeping and keeps running when it loses focus. The
// renderer draws into the current context; the window clears and presents.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/core/Math.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

struct WindowSettings {
  std::string title = "Siren Rider";
  int width = 1280;  // points
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

class Window {
 public:
  // Opens the window and its context; nullptr with the reason in *error when
  // there is no display or no OpenGL 3.3.
  static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void SetTitle(const std::string& title);
  std::string Title() const;

  void SetFullscreen(bool fullscreen);
  void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
  bool IsFullscreen() const;

  PixelSize Size() const;          // in points
  PixelSize DrawableSize() const;  // in framebuffer pixels
  // Framebuffer pixels per point (2 on a high-DPI display that scales).
  float PixelScale() const;
  // Dots per inch of the display the window is on (96 when it cannot tell).
  float Dpi() const;

  bool VsyncEnabled() const { return vsync_; }
  std::string GlVersion() const { return glVersion_; }

  void SetClearColor(const Color& color) { clearColor_ = color; }
  // Sets the viewport to the whole framebuffer and clears colour and depth.
  void Clear();
  void SwapBuffers();

  // Handles window events (close, resize, F11). True when the event was the
  // window's own; key events are also left for the input backend.
  bool HandleEvent(const SDL_Event& event);
  bool CloseRequested() const { return closeRequested_; }
  bool HasFocus() const { return focused_; }
  // True once after the window lost the keyboard focus.
  bool TakeFocusLost() { return std::exchange(focusLost_, false); }

 private:
  Window() = default;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool vsync_ = false;
  bool closeRequested_ = false;
  bool focused_ = true;
  bool focusLost_ = false;
  std::string glVersion_;
  Color clearColor_{0.05f, 0.06f, 0.09f, 1.0f};
};

}  // namespace engine
