// The clock the frame loop keeps. Read it through World::time() (or
// engine::Now() from anywhere in game code). Game logic uses the scaled
// values; waits that must run while paused use the unscaled ones.
#pragma once

namespace engine {

struct Time {
  // Game time of this frame: min(real frame time, maximumDeltaTime) * timeScale.
  // Inside FixedUpdate it reads fixedDeltaTime.
  float deltaTime = 0.0f;
  float unscaledDeltaTime = 0.0f;  // real frame time, capped by maximumDeltaTime
  float fixedDeltaTime = 0.02f;    // game seconds per fixed step; settable at run time
  float timeScale = 1.0f;          // 0 pauses game time
  float maximumDeltaTime = 1.0f / 3.0f;
  double time = 0.0;          // game seconds since start
  double fixedTime = 0.0;     // game seconds of the fixed steps taken
  double unscaledTime = 0.0;  // real seconds since start (capped per frame)
  double realtimeSinceStartup = 0.0;
  double timeSinceLevelLoad = 0.0;
  long frameCount = 0;
  long fixedStepCount = 0;
  int targetFrameRate = -1;  // -1: as fast as the display allows
  bool inFixedTimeStep = false;
};

}  // namespace engine
