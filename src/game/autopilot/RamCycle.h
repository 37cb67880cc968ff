// RamCycle: how a rider wrecks a car by ramming it, as a player does it —
// ride at it hard, and once it is hit (its damage goes up, or the bike stands
// pressed against it) drop back a run-up's length and hit it again. A car
// that still drives is let go ahead; one that stands is backed away from in
// a straight line, so the next run comes at it nose first instead of
// circling it at walking pace. Each knock counts once only after a pause,
// so the run-up is also what makes the next hit count. A charge that keeps
// the bike going round in one spot (caught on a kerb between it and the
// road) is backed out of too, and ridden afresh.
// It has no scene access: the Autopilot feeds it each frame.
#pragma once

#include "engine/core/Math.h"
#include "game/autopilot/AutopilotDriver.h"

namespace autopilot {

class RamCycle {
 public:
  enum class Phase { Charge, DropBack };

  // Metres from the suspect a run-up starts from; seconds a drop-back lasts at most.
  static constexpr float kRunUp = 18.0f;
  static constexpr float kDropBackTime = 4.0f;

  // One frame: the bike, the suspect (its centre, velocity, damage so far),
  // and whether there is road behind the bike to back onto (no water, no
  // drop: a reverse ends short where there is none).
  void Update(const BikeState& bike, const engine::Vec3& suspect, const engine::Vec3& suspectVelocity,
              float damage, bool roadBehind, float dt);
  Phase Current() const { return phase_; }
  bool DroppingBack() const { return phase_ == Phase::DropBack; }
  bool Reversing() const { return DroppingBack() && suspectStill_; }
  // The inputs while dropping back (only then).
  DriveCommand DropBackCommand(const BikeState& bike) const;
  // The charge began this frame: its route is the straight way to the suspect.
  bool ChargeStarted() const { return chargeStarted_; }
  int Hits() const { return hits_; }
  void Reset() { *this = RamCycle{}; }

 private:
  Phase phase_ = Phase::Charge;
  float damage_ = -1.0f;     // the suspect's damage as last seen
  float phaseFor_ = 0.0f;    // seconds in this phase
  float pressedFor_ = 0.0f;  // seconds stood against the suspect
  bool suspectStill_ = false;   // while dropping back: reverse out (else let it go ahead)
  engine::Vec3 anchor_;         // where the bike last was a good way from
  float nearAnchorFor_ = 0.0f;  // seconds charging without getting away from it
  bool chargeStarted_ = false;
  int hits_ = 0;
};

}  // namespace autopilot
