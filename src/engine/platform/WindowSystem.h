// WindowSystem: drives the window from the frame loop. At the start of a frame
// it pumps SDL's events: the window's own (close asks the world to quit, F11,
// focus) and every input event, which it hands to the input system through
// the SDL input backend (the input system calls the pump first thing in its
// own BeginFrame, so input is current before anything reads it). After
// everything has rendered it presents the frame and clears the next one, then
// sleeps as long as the target frame rate asks.
#pragma once

#include <memory>

#include "engine/core/EngineSystem.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Window.h"

namespace engine {

class InputSystem;
class SdlInput;

class WindowSystem : public EngineSystem {
 public:
  // `input` may be null (then no input is read, but the window still closes).
  WindowSystem(World& world, std::unique_ptr<Window> window, InputSystem* input);
  ~WindowSystem() override;

  void BeginFrame(World& world) override;
  void Render(World& world) override;
  void EndFrame(World& world) override;
  // After the renderer and the UI.
  int Order() const override { return system_order::kWindow; }

  Window& window() { return *window_; }
  // Clears the framebuffer after each present (on by default; a renderer that
  // clears itself may turn it off).
  void SetClearEachFrame(bool clear) { clearEachFrame_ = clear; }
  void SetPacing(bool pace) { pacing_ = pace; }

  // Handles every pending SDL event now.
  void PumpEvents();

 private:
  World& world_;
  std::unique_ptr<Window> window_;
  InputSystem* input_;
  std::unique_ptr<SdlInput> sdlInput_;
  FramePacer pacer_;
  bool clearEachFrame_ = true;
  bool pacing_ = true;
  long pumpedFrame_ = -1;
};

}  // namespace engine
