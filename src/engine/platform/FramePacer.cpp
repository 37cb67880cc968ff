/*
 * Turns a target frame rate into one wait per frame, measured against a stored deadline that moves
 * on by whole periods.
 */
#include "engine/platform/FramePacer.h"

#include <thread>

namespace engine {

FramePacer::Clock::duration FramePacer::NextWait(Clock::time_point now, int targetFps) {
  if (targetFps <= 0) {
    fps_ = 0;
    return Clock::duration::zero();
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / targetFps));
  if (targetFps != fps_) {  // first paced frame, or a new rate
    fps_ = targetFps;
    next_ = now + period;
    return Clock::duration::zero();
  }
  if (now >= next_) {
    // At 50 fps the period is 20 ms: a frame 5 ms late keeps the schedule and the next is due in
    // 15 ms, one 25 ms late restarts it from now.
    next_ = (now - next_ > period) ? now + period : next_ + period;
    return Clock::duration::zero();
  }
  const auto wait = next_ - now;
  next_ += period;
  return wait;
}

void FramePacer::Wait(int targetFps) {
  const auto wait = NextWait(Clock::now(), targetFps);
  if (wait > Clock::duration::zero()) std::this_thread::sleep_for(wait);
}

}  // namespace engine
