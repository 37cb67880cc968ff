// FrameRateDemo: the one component of the "frame-rate-demo" scene, proving the
// loop runs (the program's own tests use it).
// It measures the frame rate over each half second of real time, shows it in
// the window title ("Siren Rider - 60 fps"), slowly pulses the clear colour so
// presented frames are visible, and quits the game on Escape.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace app {

inline constexpr const char* kFrameRateDemoSceneName = "frame-rate-demo";
// Registers the "frame-rate-demo" scene unless one of that name exists.
void RegisterFrameRateDemo();

class FrameRateDemo : public engine::Component {
 public:
  void Update() override;
  void OnApplicationQuit() override;
  unsigned Phases() const override { return kUpdate; }

  float LastFps() const { return lastFps_; }
  long FramesSeen() const { return frames_; }
  static std::string TitleFor(float fps);

 private:
  long frames_ = 0;
  long windowFrames_ = 0;
  double windowStart_ = 0.0;
  float lastFps_ = 0.0f;
};

}  // namespace app
