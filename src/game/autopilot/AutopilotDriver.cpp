#include "game/autopilot/AutopilotDriver.h"

#include <algorithm>
#include <cmath>

#include "game/autopilot/LaneRoutePlanner.h"

using engine::Vec3;

namespace autopilot {

namespace {
constexpr float kRadToDeg = 57.29578f;
// How far along the route the projection may jump in one frame, metres: far
// enough for a frame at full speed and a cut corner, short enough that a route
// passing the same street twice is not mistaken for its later pass.
constexpr float kProjectionWindow = 40.0f;
// Metres of distance from the route a metre of jump ahead along it costs.
constexpr float kJumpCost = 0.05f;
// Metres the projection may move back along the route (the bike rolling back).
constexpr float kBackSlack = 1.0f;

// Signed flat angle in degrees from `forward` to `to`; positive turns right.
float SteerAngle(const Vec3& forward, const Vec3& to) {
  const Vec3 f = Flat(forward);
  const Vec3 right{f.z, 0.0f, -f.x};
  return std::atan2(Vec3::Dot(to, right), Vec3::Dot(to, f)) * kRadToDeg;
}
}  // namespace

float CrossTrafficSpeed(const std::vector<Vec3>& route, float speed, const std::vector<Mover>& cars, float braking) {
  // Seconds looked ahead: at least long enough to stop from this speed.
  const float horizon = std::max(3.0f, std::max(0.0f, speed) / braking + 1.0f);
  // A car below this speed, m/s, is standing (the casts see it); one whose
  // way meets the route at less than this sine of an angle runs along it.
  constexpr float kMoving = 1.5f, kCrossing = 0.45f;
  // Metres either side of the crossing a car and the bike take up, and the
  // seconds kept clear of it either way.
  constexpr float kOccupied = 3.5f, kMargin = 0.5f;
  // Metres short of the crossing the bike stops.
  constexpr float kStopShort = 5.0f;
  const float reach = std::max(0.0f, speed) * horizon + kStopShort;
  const float pace = std::max(speed, 2.0f);
  float limit = 1e30f;
  for (const Mover& car : cars) {
    const Vec3 v = Flat(car.velocity);
    const float carSpeed = v.Length();
    if (carSpeed < kMoving) continue;
    const Vec3 way = v / carSpeed;
    float along = 0.0f;
    for (size_t i = 1; i < route.size() && along < reach; ++i) {
      const Vec3 d = Flat(route[i] - route[i - 1]);
      const float length = d.Length();
      if (length < 1e-3f) continue;
      const Vec3 dir = d / length;
      const float cross = dir.x * way.z - dir.z * way.x;
      if (std::fabs(cross) < kCrossing) {
        along += length;
        continue;
      }
      // route[i-1] + dir * s = car + way * u, solved for s (along the
      // segment) and u (along the car's way).
      const Vec3 r = Flat(car.position - route[i - 1]);
      const float s = (r.x * way.z - r.z * way.x) / cross;
      const float u = (r.x * dir.z - r.z * dir.x) / cross;
      if (s >= 0.0f && s <= length) {
        const float at = along + s;
        const float carIn = (u - kOccupied) / carSpeed, carOut = (u + kOccupied) / carSpeed;
        const float bikeIn = (at - kOccupied) / pace, bikeOut = (at + kOccupied) / pace;
        const bool meets = carOut > 0.0f && carIn < horizon && bikeIn < carOut + kMargin && bikeOut > carIn - kMargin;
        const float room = at - kStopShort;
        const bool clearsFirst = room < speed * speed / (2.0f * braking) && bikeOut < carIn;
        // Stopping short of it, or riding slow enough to come by once it
        // is across, whichever lets the bike go faster.
        const float stop = std::sqrt(2.0f * braking * std::max(0.0f, room));
        const float after = std::max(0.0f, at - kOccupied) / (carOut + kMargin);
        if (meets && !clearsFirst) limit = std::min(limit, std::max(stop, after));
      }
      along += length;
    }
  }
  return limit;
}

void AutopilotDriver::SetRoute(std::vector<Vec3> points) {
  points_ = std::move(points);
  along_.assign(points_.size(), 0.0f);
  for (size_t i = 1; i < points_.size(); ++i) along_[i] = along_[i - 1] + FlatDistance(points_[i - 1], points_[i]);
  segment_ = 0;
  at_ = furthest_ = 0.0f;
  arrived_ = false;
  stuckFor_ = 0.0f;
  offRouteFor_ = 0.0f;
}

void AutopilotDriver::UpdateRoute(std::vector<Vec3> points) {
  const float stuck = stuckFor_, offRoute = offRouteFor_;
  SetRoute(std::move(points));
  stuckFor_ = stuck;
  offRouteFor_ = offRoute;
}

float AutopilotDriver::RemainingDistance() const { return along_.empty() ? 0.0f : along_.back() - at_; }

std::vector<Vec3> AutopilotDriver::RouteAhead() const {
  if (points_.empty()) return {};
  std::vector<Vec3> ahead{PointAt(at_)};
  for (size_t i = 0; i < points_.size(); ++i)
    if (along_[i] > at_) ahead.push_back(points_[i]);
  return ahead;
}

Vec3 AutopilotDriver::PointAt(float along) const {
  if (points_.empty()) return Vec3::Zero();
  if (along <= 0.0f) return points_.front();
  auto it = std::upper_bound(along_.begin(), along_.end(), along);
  if (it == along_.end()) return points_.back();
  const size_t i = static_cast<size_t>(it - along_.begin());
  const float span = along_[i] - along_[i - 1];
  return Vec3::LerpUnclamped(points_[i - 1], points_[i], span > 1e-6f ? (along - along_[i - 1]) / span : 0.0f);
}

void AutopilotDriver::Project(const Vec3& position) {
  float bestScore = 1e30f, bestDistance = 1e30f;
  int bestSegment = segment_;
  float bestAt = at_;
  const int last = static_cast<int>(points_.size()) - 2;
  const float limit = at_ + kProjectionWindow;
  for (int s = std::max(0, segment_ - 1); s <= last && along_[s] <= limit; ++s) {
    float f = 0.0f;
    Vec3 p = NearestOnSegment(position, points_[s], points_[s + 1], f);
    float along = along_[s] + f * (along_[s + 1] - along_[s]);
    // No farther than the window on a long segment either: a route that comes
    // back along the street it went up (a pickup ridden through and turned
    // from) must not be taken for its return before the turn.
    // Nor back along the route: a bike turning at the end of a street must
    // take the way back once it is on it, not slide its place back down the
    // way it came.
    const float floor = furthest_ - kBackSlack;
    if (along > limit || along < floor) {
      along = engine::Clamp(along, floor, limit);
      p = PointAt(along);
    }
    const float d = FlatDistance(position, p);
    // A jump ahead must earn its place by being nearer (a corner cut), not
    // just as near (the same street ridden the other way).
    const float score = d + kJumpCost * std::max(0.0f, along - at_);
    if (score < bestScore) {
      bestScore = score;
      bestDistance = d;
      bestSegment = s;
      bestAt = along;
    }
  }
  segment_ = bestSegment;
  at_ = bestAt;
  furthest_ = std::max(furthest_, at_);
  offRoute_ = bestDistance;
}

float AutopilotDriver::BendSpeed() const {
  float limit = TopSpeed();
  if (points_.size() < 2) return 0.0f;
  const float end = along_.back();
  const float horizon = TopSpeed() * TopSpeed() / (2.0f * tuning_.braking) + 2.0f * tuning_.bendWindow;
  for (float s = at_; s <= std::min(end, at_ + horizon); s += 2.0f) {
    const Vec3 a = PointAt(s - tuning_.bendWindow), b = PointAt(s), c = PointAt(s + tuning_.bendWindow);
    const Vec3 in = Flat(b - a), out = Flat(c - b);
    if (in.Length() < 0.5f || out.Length() < 0.5f) continue;
    const float turn = std::fabs(SteerAngle(in, out)) / kRadToDeg;  // radians over the window
    const float curvature = turn / tuning_.bendWindow;
    if (curvature < 1e-4f) continue;
    const float bend = std::sqrt(tuning_.lateralGrip / curvature);
    limit = std::min(limit, std::sqrt(bend * bend + 2.0f * tuning_.braking * (s - at_)));
  }
  if (!rideThrough_) {
    const float left = std::max(0.0f, end - at_);
    limit = std::min(limit, std::sqrt(tuning_.arriveSpeed * tuning_.arriveSpeed + 2.0f * tuning_.braking * left));
  }
  return limit;
}

DriveCommand AutopilotDriver::Update(const BikeState& bike, const Clearance& clearance, float dt) {
  DriveCommand cmd;
  if (bike.crashed) {
    // Hands off until the rider is back on; a fresh start afterwards.
    stuckFor_ = offRouteFor_ = reverseLeft_ = waitedFor_ = 0.0f;
    return cmd;
  }
  if (points_.size() < 2) {
    cmd.throttle = bike.speed > 0.5f ? -1.0f : 0.0f;
    return cmd;
  }
  Project(bike.position);

  if (reverseLeft_ > 0.0f) {
    reverseLeft_ -= dt;
    cmd.throttle = -1.0f;
    cmd.steer = reverseSteer_;
    if (reverseLeft_ <= 0.0f) cmd.replan = true;
    return cmd;
  }

  if (!rideThrough_ && RemainingDistance() < 3.0f) arrived_ = true;
  if (arrived_) {
    cmd.throttle = bike.speed > 0.5f ? -1.0f : 0.0f;
    return cmd;
  }

  const float speed = bike.speed;
  const float lookAhead = tuning_.lookAheadBase + tuning_.lookAheadPerSpeed * std::fabs(speed);
  const Vec3 aim = Flat(PointAt(at_ + lookAhead) - bike.position);
  const float angle = SteerAngle(bike.forward, aim);
  // Pure pursuit: the arc through the aim point, no tighter than the grip
  // holds at this speed, turned into a steer angle by the wheelbase.
  float curvature = 2.0f * std::sin(angle / kRadToDeg) / std::max(aim.Length(), 1.0f);
  // (Twice the grip planned for bends: a correction may ask more than a planned line.)
  const float gripCurvature = 2.0f * tuning_.lateralGrip / std::max(speed * speed, 1e-3f);
  curvature = engine::Clamp(curvature, -gripCurvature, gripCurvature);
  const float steerAngle = std::atan(curvature * tuning_.wheelbase) * kRadToDeg * tuning_.steerGain;
  // The bike gives less lock at speed: full input turns the wheel by
  // maxSteerAngle up to steerFadeMph, then by that angle times steerFadeMph / mph.
  const float mph = std::fabs(speed) * 2.23694f;
  const float lock = tuning_.steerFadeMph > 0.0f ? tuning_.maxSteerAngle / std::max(1.0f, mph / tuning_.steerFadeMph)
                                                 : tuning_.maxSteerAngle;
  cmd.steer = engine::Clamp(steerAngle / lock, -1.0f, 1.0f);

  // Something close in front: queue behind it, and lean the line to the freer side.
  float obstacleSpeed = 1e30f;
  // A car ahead may brake or back up: keep a car's gap. A wall or a cone
  // stays where it is, and turning in a narrow street needs the room.
  const float gap = clearance.aheadStill ? tuning_.stillGap : tuning_.stopGap;
  const float brakeRange = speed * speed / (2.0f * tuning_.braking) + gap * 2.0f;
  if (clearance.ahead < brakeRange) {
    obstacleSpeed = std::sqrt(2.0f * tuning_.braking * std::max(0.0f, clearance.ahead - gap));
    const float side = clearance.right > clearance.left ? 1.0f : -1.0f;
    const float urgency = 1.0f - engine::Clamp01(clearance.ahead / brakeRange);
    if (std::fabs(clearance.right - clearance.left) > 1.0f)
      cmd.steer = engine::Clamp(cmd.steer + side * 0.8f * urgency, -1.0f, 1.0f);
  }

  targetSpeed_ = std::min({TopSpeed(), BendSpeed(), obstacleSpeed});
  if (speedCap_ >= 0.0f) targetSpeed_ = std::min(targetSpeed_, speedCap_);
  // Facing well away from the aim (a wrong turn, a spin): turn slowly first.
  if (std::fabs(angle) > 60.0f) targetSpeed_ = std::min(targetSpeed_, 5.0f);

  const float error = targetSpeed_ - speed;
  const float stopping = speed > 0.0f ? speed * speed / (2.0f * tuning_.braking) : 0.0f;
  if (targetSpeed_ < 0.3f)
    cmd.throttle = speed > 0.3f ? -1.0f : 0.0f;  // hold still in the queue
  else if (clearance.ahead < gap + stopping * 1.2f && error < 0.0f)
    cmd.throttle = -1.0f;  // closing on something: full brake
  else if (error > 0.0f)
    cmd.throttle = engine::Clamp(0.15f + error * 0.3f, 0.0f, 1.0f);
  else if (error < -0.5f)
    cmd.throttle = -engine::Clamp(-error * 0.4f, 0.2f, 1.0f);
  else
    cmd.throttle = 0.05f;
  // A bike braking with the bars turned at speed goes into a power slide with
  // the throttle open: brake with them straight, as a rider does before a bend.
  if (cmd.throttle < 0.0f && speed >= tuning_.straightBrakeSpeed) cmd.steer = 0.0f;
  // Boost only on a clear straight while well below the speed wanted.
  if (error > tuning_.boostMargin && std::fabs(cmd.steer) < 0.1f && targetSpeed_ >= TopSpeed() * 0.95f) cmd.boost = 1.0f;

  // Held up by something that does not move off (a broken-down car, a car
  // waiting on the bike itself): back out with the nose to the freer side,
  // and the casts then see it off-centre and steer round it.
  const bool heldUp = targetSpeed_ < 0.3f && obstacleSpeed < 0.3f && std::fabs(speed) < 0.5f;
  waitedFor_ = heldUp ? waitedFor_ + dt : 0.0f;
  if (waitedFor_ >= (clearance.aheadStill ? tuning_.giveUpStill : tuning_.giveUpWaiting)) {
    waitedFor_ = 0.0f;
    reverseLeft_ = tuning_.reverseTime;
    // Reversing with the bars to the right swings the nose left: to the
    // freer side of a car, towards the route from a wall (the turn in a
    // narrow street goes on as a three-point turn).
    if (clearance.aheadStill)
      reverseSteer_ = angle >= 0.0f ? -1.0f : 1.0f;
    else
      reverseSteer_ = clearance.left >= clearance.right ? 1.0f : -1.0f;
    return cmd;
  }

  // Throttle open but not moving: against a wall or a car. Back out, nose towards the route.
  if (cmd.throttle > 0.2f && std::fabs(speed) < 0.7f && targetSpeed_ > 1.0f)
    stuckFor_ += dt;
  else
    stuckFor_ = std::max(0.0f, stuckFor_ - dt);
  if (stuckFor_ >= tuning_.stuckTime) {
    stuckFor_ = 0.0f;
    reverseLeft_ = tuning_.reverseTime;
    reverseSteer_ = angle >= 0.0f ? -1.0f : 1.0f;
  }

  if (offRoute_ > tuning_.offRouteDistance)
    offRouteFor_ += dt;
  else
    offRouteFor_ = 0.0f;
  if (offRouteFor_ > 1.0f) {
    offRouteFor_ = 0.0f;
    cmd.replan = true;
  }
  return cmd;
}

}  // namespace autopilot
