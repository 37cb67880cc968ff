// OffscreenContext: an OpenGL 3.3 core context with no window, for tests,
// benchmarks and headless screenshot runs. Tries EGL on Mesa's surfaceless
// platform with a pbuffer (or, failing that, a framebuffer object), then a
// hidden window on SDL's offscreen video driver. The context is current on
// the creating thread while the object lives.
#pragma once

#include <memory>
#include <string>

namespace engine {

class OffscreenContext {
 public:
  // Null (with one logged line) when no way works.
  static std::unique_ptr<OffscreenContext> Create(int width, int height);
  virtual ~OffscreenContext() = default;

  virtual bool MakeCurrent() = 0;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // How it was made: "EGL pbuffer", "EGL framebuffer object", "SDL offscreen".
  const std::string& Kind() const { return kind_; }

 protected:
  int width_ = 0, height_ = 0;
  std::string kind_;
};

}  // namespace engine
