// FramePacer: holds the frame loop to the target frame rate by sleeping at the
// end of each frame until the next frame's start is due. Deadlines follow one
// another at exact periods, so the rate holds on average; a frame that runs
// more than a whole period late restarts the schedule instead of racing to
// catch up.
#pragma once

#include <chrono>

namespace engine {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // How long to wait at `now` for `targetFps` (<= 0: no pacing, zero wait).
  // Advances the schedule; call once per frame.
  Clock::duration NextWait(Clock::time_point now, int targetFps);
  // NextWait with the real clock, then sleeps that long.
  void Wait(int targetFps);

 private:
  Clock::time_point next_{};
  int fps_ = 0;
};

}  // namespace engine
