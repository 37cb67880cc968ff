// AutopilotDriver: turns a route and the bike's state into the inputs a
// player would give — throttle or brake, steering, lean, handbrake, boost.
// It steers for a point a speed-dependent distance ahead on the route, picks
// its speed from the bends ahead (no faster than the grip allows in the
// tightest bend it could still brake for) and from what the forward casts
// see (it queues behind a car and steers into the freer side), and notices
// when it is stuck (after a crash, against a wall) or has left the route
// (a wrong turn), reversing out or asking for a new route.
// It has no scene access: the Autopilot component feeds it.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace autopilot {

struct BikeState {
  engine::Vec3 position;
  engine::Vec3 forward{0, 0, 1};  // the bike's nose
  float speed = 0.0f;             // m/s along the nose, negative in reverse
  bool crashed = false;           // the rider is off the bike
};

// Free distance the forward casts found, metres (the cast length when nothing was hit).
struct Clearance {
  float ahead = 1e30f;
  float left = 1e30f;   // cast turned left of the nose
  float right = 1e30f;  // cast turned right of the nose
  bool aheadStill = false;  // what is ahead is no vehicle (a cone, a wall): it will not move off
  float aheadSpeed = 0.0f;  // m/s the vehicle ahead moves along the bike's nose (negative: coming at it)
};

struct DriveCommand {
  float throttle = 0.0f;  // -1 brake/reverse .. 1 full throttle
  float steer = 0.0f;     // -1 left .. 1 right
  float lean = 0.0f;      // -1 .. 1 (wheelie / nose down); kept level
  float handbrake = 0.0f;
  float boost = 0.0f;
  bool replan = false;  // the route no longer fits: plan a new one
};

struct DriverTuning {
  float maxSpeed = 28.0f;          // m/s on a straight
  float lateralGrip = 6.0f;        // m/s^2 the bike holds in a bend
  float bendWindow = 3.0f;         // metres either side of a point over which a route's turn is read as a bend
  float braking = 6.0f;            // m/s^2 it can shed
  float maxSteerAngle = 30.0f;     // degrees of steer at full input
  float wheelbase = 1.4f;          // metres between the axles
  float steerGain = 1.0f;          // steer wanted per steer the geometry asks (a leaning bike lags)
  float steerFadeMph = 0.0f;       // speed above which full lock shrinks with speed; 0 = never
  float straightBrakeSpeed = 15.0f;  // m/s from which it brakes only with the bars straight
  float boostMargin = 6.0f;        // m/s below the speed wanted (on a clear straight) that it boosts
  float lookAheadBase = 5.0f;      // metres
  float lookAheadPerSpeed = 0.6f;  // metres per m/s
  float stopGap = 6.0f;            // metres kept to a vehicle ahead
  float stillGap = 1.5f;           // metres kept to what is no vehicle (a wall, a cone)
  float arriveSpeed = 4.0f;        // m/s at the route's end
  float offRouteDistance = 18.0f;  // metres from the route that count as a wrong turn
  float stuckTime = 1.5f;          // seconds with no progress before reversing
  float reverseTime = 1.6f;        // seconds of reversing out
  float giveUpWaiting = 4.0f;      // seconds stopped behind something before going round it
  float giveUpStill = 0.5f;        // the same behind something that is no vehicle
};

// A vehicle moving near the bike: where it is and its flat velocity.
struct Mover {
  engine::Vec3 position;
  engine::Vec3 velocity;
};

// The fastest the bike may ride `route` (from its start, the bike's place)
// at `speed` m/s so as not to meet a car crossing it: a car whose way cuts
// the route within the next few seconds and would be on the crossing when
// the bike gets there (give or take a margin) is yielded to, the bike
// braking at `braking` m/s^2 to stop short of the crossing. A crossing the
// bike can no longer stop for but clears before the car comes is ridden
// through. Cars running along the route (queued ahead, oncoming) are the
// forward casts' concern. No limit (a huge number) when nothing crosses.
float CrossTrafficSpeed(const std::vector<engine::Vec3>& route, float speed, const std::vector<Mover>& cars,
                        float braking);

class AutopilotDriver {
 public:
  explicit AutopilotDriver(DriverTuning tuning = {}) : tuning_(tuning) {}

  void SetRoute(std::vector<engine::Vec3> points);
  void SetTuning(const DriverTuning& tuning) { tuning_ = tuning; }
  // A route that carries the same ride on (a moving goal's way, renewed):
  // the timers for being stuck or off the route run on.
  void UpdateRoute(std::vector<engine::Vec3> points);
  const std::vector<engine::Vec3>& RoutePoints() const { return points_; }
  // Metres of route left from the bike's place on it.
  float RemainingDistance() const;
  // The route on from the bike's place on it (as of the last update).
  std::vector<engine::Vec3> RouteAhead() const;
  bool Arrived() const { return arrived_; }
  // An extra speed cap for this frame (following at a distance); <0 = none.
  void SetSpeedCap(float metresPerSecond) { speedCap_ = metresPerSecond; }
  // How hard it rides: the speed on a clear straight and how far below the
  // speed wanted it boosts (the tuning's until set).
  void SetPace(float topSpeed, float boostMargin) {
    tuning_.maxSpeed = topSpeed;
    tuning_.boostMargin = boostMargin;
  }
  // The top speed of this ride, m/s, where it must beat the tuning's (a fast
  // suspect to keep up with); <= 0 = the tuning's.
  void SetTopSpeed(float metresPerSecond) { topSpeed_ = metresPerSecond; }
  float TopSpeed() const { return topSpeed_ > 0.0f ? topSpeed_ : tuning_.maxSpeed; }
  // Keep riding at the route's end instead of stopping (ramming, following).
  void SetRideThrough(bool on) { rideThrough_ = on; }

  DriveCommand Update(const BikeState& bike, const Clearance& clearance, float dt);

  // The speed the bends allow from here; exposed for the tests.
  float BendSpeed() const;
  float TargetSpeed() const { return targetSpeed_; }
  bool Reversing() const { return reverseLeft_ > 0.0f; }
  const DriverTuning& Tuning() const { return tuning_; }

 private:
  void Project(const engine::Vec3& position);
  engine::Vec3 PointAt(float along) const;

  DriverTuning tuning_;
  std::vector<engine::Vec3> points_;
  std::vector<float> along_;  // metres from the route's start per point
  int segment_ = 0;           // current segment (monotonic within a window)
  float at_ = 0.0f;           // metres along the route
  float furthest_ = 0.0f;     // the farthest along it has been
  float offRoute_ = 0.0f;     // metres from the route
  float speedCap_ = -1.0f;
  float topSpeed_ = -1.0f;
  bool rideThrough_ = false;
  bool arrived_ = false;
  float targetSpeed_ = 0.0f;
  float stuckFor_ = 0.0f;
  float offRouteFor_ = 0.0f;
  float reverseLeft_ = 0.0f;
  float reverseSteer_ = 0.0f;
  float waitedFor_ = 0.0f;
};

}  // namespace autopilot
