#include "game/autopilot/RamCycle.h"

#include <cmath>

#include "game/autopilot/LaneRoutePlanner.h"

using engine::Vec3;

namespace autopilot {

namespace {
// The bike's centre this near a car's counts as touching it (half a car's
// length and half the bike's, with a little over).
constexpr float kTouching = 4.5f;
// Seconds pressed against it that count as a hit too (a push the damage did not show).
constexpr float kPressedHit = 0.6f;
// m/s under which the suspect stands (reversed away from, not let go ahead).
constexpr float kStill = 3.0f;
// Seconds of reversing after which the bike is taken to be stuck backing out
// (a wall behind) if it is not moving.
constexpr float kReverseStuckAfter = 1.0f;
// A charge that stays this near one spot this long goes round in circles.
constexpr float kCircling = 20.0f;
constexpr float kCirclingFor = 8.0f;
}  // namespace

void RamCycle::Update(const BikeState& bike, const Vec3& suspect, const Vec3& suspectVelocity, float damage,
                      bool roadBehind, float dt) {
  chargeStarted_ = false;
  phaseFor_ += dt;
  const float distance = FlatDistance(bike.position, suspect);
  const bool damaged = damage_ >= 0.0f && damage > damage_ + 0.5f;
  damage_ = damage;
  if (bike.crashed) {
    // Back on the bike, the run starts afresh from wherever it was put.
    phase_ = Phase::Charge;
    phaseFor_ = pressedFor_ = nearAnchorFor_ = 0.0f;
    anchor_ = bike.position;
    return;
  }
  if (FlatDistance(bike.position, anchor_) > kCircling || phase_ != Phase::Charge) {
    anchor_ = bike.position;
    nearAnchorFor_ = 0.0f;
  }
  if (phase_ == Phase::Charge) {
    nearAnchorFor_ += dt;
    if (nearAnchorFor_ > kCirclingFor && distance > kRunUp) {
      phase_ = Phase::DropBack;
      phaseFor_ = pressedFor_ = 0.0f;
      suspectStill_ = true;
      return;
    }
    pressedFor_ = distance < kTouching && std::fabs(bike.speed) < 2.0f ? pressedFor_ + dt : 0.0f;
    if (damaged || pressedFor_ > kPressedHit) {
      ++hits_;
      phase_ = Phase::DropBack;
      phaseFor_ = pressedFor_ = 0.0f;
      suspectStill_ = Flat(suspectVelocity).Length() < kStill;
    }
    return;
  }
  const bool stuckReversing = suspectStill_ && phaseFor_ > kReverseStuckAfter && std::fabs(bike.speed) < 0.3f;
  if (distance >= kRunUp || phaseFor_ >= kDropBackTime || stuckReversing || (suspectStill_ && !roadBehind)) {
    phase_ = Phase::Charge;
    phaseFor_ = 0.0f;
    chargeStarted_ = true;
  }
}

DriveCommand RamCycle::DropBackCommand(const BikeState& bike) const {
  DriveCommand cmd;
  if (suspectStill_) {
    // Straight back out of it: the nose stays on the target for the run.
    cmd.throttle = -1.0f;
  } else {
    // It drives on: ease off and let it open the gap (braking only while
    // still fast, so the bike does not stop dead in the road).
    cmd.throttle = bike.speed > 8.0f ? -0.5f : 0.0f;
  }
  return cmd;
}

}  // namespace autopilot
