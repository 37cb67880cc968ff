/*
 * Creates an OpenGL 3.3 core context that needs no visible window, trying EGL first and SDL
 * second. Each backend's Start acquires its resources step by step and, on failure, writes a
 * reason and returns false, leaving the destructor to release whatever was made so far. Within EGL
 * a pbuffer is preferred, with a framebuffer object as the fallback. A context handed to the
 * caller is already current; MakeCurrent makes it so again later.
 */
#include "engine/render/OffscreenContext.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

class EglContext final : public OffscreenContext {
 public:
  bool Start(int width, int height, std::string& why) {
    width_ = width;
    height_ = height;
    // Checked ahead of the first EGL call, because libepoxy loads the library on demand and aborts
    // the process if it can't.
    if (!epoxy_has_egl()) {
      why = "no EGL library";
      return false;
    }
    // This is an extension function, so it is looked up at run time; if the lookup gives null,
    // display_ stays unset and the next check reports it.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) {
      why = "no surfaceless EGL display";
      return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display_, &major, &minor)) {
      // Cleared so that the destructor returns early instead of terminating a display that was
      // never initialised.
      display_ = EGL_NO_DISPLAY;
      why = "eglInitialize failed";
      return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
      why = "no desktop OpenGL through EGL";
      return false;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    const bool pbufferConfig = eglChooseConfig(display_, configAttribs, &config, 1, &count) && count > 0;
    if (!pbufferConfig) {
      const EGLint anyAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
      // A null config asks for a context without one, which works only where EGL supports that;
      // elsewhere eglCreateContext fails and is reported below.
      if (!eglChooseConfig(display_, anyAttribs, &config, 1, &count) || count == 0) config = nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
    if (context_ == EGL_NO_CONTEXT) {
      why = "no OpenGL 3.3 core context through EGL";
      return false;
    }
    if (pbufferConfig) {
      const EGLint pbufferAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
      surface_ = eglCreatePbufferSurface(display_, config, pbufferAttribs);
    }
    // fbo_ is still 0 here, so MakeCurrent leaves the pbuffer as the default framebuffer.
    if (surface_ != EGL_NO_SURFACE && MakeCurrent()) {
      kind_ = "EGL pbuffer";
      return true;
    }
    // No pbuffer: render into our own framebuffer object instead.
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      why = "eglMakeCurrent failed";
      return false;
    }
    // These calls need the context made current just above. Colour and depth-stencil get the same
    // size, and the framebuffer stays bound on success, ready for drawing.
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(2, rbo_);
    glBindRenderbuffer(GL_RENDERBUFFER, rbo_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, rbo_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rbo_[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      why = "framebuffer object incomplete";
      return false;
    }
    kind_ = "EGL framebuffer object";
    return true;
  }

  // Copes with a Start that stopped at any step. GL objects go first, as deleting them needs their
  // context current; the context is then released, since EGL postpones destroying one that is
  // still current.
  ~EglContext() override {
    if (display_ == EGL_NO_DISPLAY) return;
    if (fbo_ && eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      glDeleteFramebuffers(1, &fbo_);
      glDeleteRenderbuffers(2, rbo_);
    }
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    eglTerminate(display_);
  }

  // Binds the framebuffer object again when there is one, since other code may have bound another
  // in the meantime.
  bool MakeCurrent() override {
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) return false;
    if (fbo_) glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
  }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  // Zero means no framebuffer object is in use; GL never generates that name.
  GLuint fbo_ = 0;
  // Colour at index 0, depth and stencil at index 1.
  GLuint rbo_[2] = {0, 0};
};

class SdlContext final : public OffscreenContext {
 public:
  bool Start(int width, int height, std::string& why) {
    width_ = width;
    height_ = height;
    // If video is already running, its driver is kept and the subsystem is not shut down here.
    // Otherwise the hint must precede initialisation, which is when SDL picks the driver.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
      }
      ownsVideo_ = true;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
      why = SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      why = SDL_GetError();
      return false;
    }
    kind_ = "SDL offscreen";
    return MakeCurrent();
  }

  // Releases in reverse order of creation; the video subsystem is quit only if Start initialised
  // it.
  ~SdlContext() override {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool ownsVideo_ = false;
};

}  // namespace

// The caller owns the result, which is null when the size isn't positive or both backends fail.
std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::Error("offscreen context: bad size " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  std::string eglWhy, sdlWhy;
  {
    // The inner scope destroys a failed EGL attempt, display included, before SDL is tried.
    auto egl = std::make_unique<EglContext>();
    if (egl->Start(width, height, eglWhy)) return egl;
  }
  auto sdl = std::make_unique<SdlContext>();
  if (sdl->Start(width, height, sdlWhy)) return sdl;
  // Both reasons are logged, as either backend would have been enough.
  Log::Error("offscreen context: none available (EGL: " + eglWhy + "; SDL: " + sdlWhy + ")");
  return nullptr;
}

}  // namespace engine
