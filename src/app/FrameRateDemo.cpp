/*
 * Registers a demo scene whose one component measures the frame rate, shows it in the window
 * title, pulses the background colour and asks to quit on Escape. The window and input systems are
 * looked up on each update and may be absent; the counting goes on without them.
 */
#include "app/FrameRateDemo.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/WindowSystem.h"

namespace app {

void RegisterFrameRateDemo() {
  if (engine::World::IsSceneRegistered(kFrameRateDemoSceneName)) return;
  engine::World::RegisterScene(kFrameRateDemoSceneName, [](engine::World& world) {
    world.time().targetFrameRate = 60;
    world.CreateObject("FrameRateDemo")->AddComponent<FrameRateDemo>();
  });
}

std::string FrameRateDemo::TitleFor(float fps) { return "Siren Rider - " + engine::FormatNumber(fps, "F0") + " fps"; }

void FrameRateDemo::Update() {
  const double now = time().realtimeSinceStartup;
  // The rate counts the frames that ended after the first one began.
  if (frames_++ == 0)
    windowStart_ = now;
  else
    ++windowFrames_;
  const double span = now - windowStart_;
  // The small tolerance lets a span that rounding left just under half a second still close the
  // window. Dividing by the real span keeps the rate right when a frame overshoots: 30 frames in
  // 0.6 s give 50.
  if (span >= 0.5 - 1e-9) {
    lastFps_ = static_cast<float>(static_cast<double>(windowFrames_) / span);
    windowFrames_ = 0;
    windowStart_ = now;
    if (auto* ws = world().GetSystem<engine::WindowSystem>()) ws->window().SetTitle(TitleFor(lastFps_));
  }
  if (auto* ws = world().GetSystem<engine::WindowSystem>()) {
    // pulse swings between 0 and 1, so green moves from 0.05 to 0.10 and blue from 0.10 to 0.25.
    const float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(time().time) * 0.8f);
    ws->window().SetClearColor(engine::Color(0.04f, 0.05f + 0.05f * pulse, 0.10f + 0.15f * pulse, 1.0f));
  }
  if (auto* input = world().GetSystem<engine::InputSystem>(); input && input->GetKeyDown(engine::KeyCode::Escape))
    world().RequestQuit();
}

void FrameRateDemo::OnApplicationQuit() {
  engine::Log::Info("Demo scene ran " + std::to_string(frames_) + " frames, last rate " +
                    engine::FormatNumber(lastFps_, "F0") + " fps");
}

}  // namespace app
