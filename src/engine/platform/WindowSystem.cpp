#include "engine/platform/WindowSystem.h"

#include <SDL.h>

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/sdl/SdlInput.h"

namespace engine {

WindowSystem::WindowSystem(World& world, std::unique_ptr<Window> window, InputSystem* input)
    : world_(world), window_(std::move(window)), input_(input) {
  if (input_) {
    sdlInput_ = std::make_unique<SdlInput>(*input_);
    input_->SetEventPump([this] { PumpEvents(); });
  }
}

WindowSystem::~WindowSystem() {
  if (sdlInput_ && sdlInput_->InputAlive()) input_->SetEventPump(nullptr);
  sdlInput_.reset();
}

void WindowSystem::PumpEvents() {
  pumpedFrame_ = world_.time().frameCount;
  if (sdlInput_) {
    const PixelSize points = window_->Size();
    const PixelSize pixels = window_->DrawableSize();
    sdlInput_->SetSurface(points.width, points.height, pixels.width, pixels.height);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (window_->HandleEvent(e)) continue;
    if (sdlInput_) sdlInput_->HandleEvent(e);
  }
  if (sdlInput_) sdlInput_->PollControllers();
  // Keys held while another window takes the focus would otherwise stick.
  if (window_->TakeFocusLost() && sdlInput_ && sdlInput_->InputAlive()) input_->ReleaseAll();
  if (window_->CloseRequested()) world_.RequestQuit();
}

void WindowSystem::BeginFrame(World& world) {
  // The input system pumps first thing in its own BeginFrame; without one
  // (or if it did not), pump here so the window stays responsive.
  if (pumpedFrame_ != world.time().frameCount) PumpEvents();
}

void WindowSystem::Render(World& world) {
  window_->SwapBuffers();
  if (clearEachFrame_) window_->Clear();
}

void WindowSystem::EndFrame(World& world) {
  if (pacing_) pacer_.Wait(world.time().targetFrameRate);
}

}  // namespace engine
