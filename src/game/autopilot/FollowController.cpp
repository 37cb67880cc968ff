#include "game/autopilot/FollowController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using engine::Vec3;

namespace autopilot {

namespace {
// A suspect seen this far from where it was a frame ago is a new one.
constexpr float kNewSuspect = 60.0f;
// A straight stretch of the trail: no longer than this, metres, and no
// sample since it began farther than this from it.
constexpr float kStretch = 30.0f;
constexpr float kStraightness = 0.6f;
// The bike farther than this from every part of the trail is off it.
constexpr float kOffTrail = 30.0f;
// The bike behind the trail's start (or past its end) by no more than this,
// metres, rides straight to it (or on ahead of the suspect).
constexpr float kStartReach = 150.0f;
// Trail stretches searched on from where the bike was last found.
constexpr size_t kSearchSegments = 12;
// Metres of the suspect's way ahead put on the route.
constexpr float kAheadLength = 120.0f;
// A suspect coming back at more than this, m/s, is backing up.
constexpr float kBackingUp = 1.0f;
// Metres the bike means to stay clear of a suspect that stopped dead.
constexpr float kClearOfIt = 6.0f;

// The route with its corners rounded (corner cutting, a few times over, no
// more than a few metres from each corner): the trail's straight stretches
// meet at sharp corners where the suspect drove an arc, and a sharp corner
// reads as a far tighter bend than the one driven.
std::vector<Vec3> Rounded(const std::vector<Vec3>& route) {
  constexpr int kPasses = 3;
  constexpr float kMaxCut = 8.0f;
  std::vector<Vec3> points = route;
  for (int pass = 0; pass < kPasses && points.size() > 2; ++pass) {
    std::vector<Vec3> cut{points.front()};
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      const Vec3 &a = points[k], &b = points[k + 1];
      const float length = FlatDistance(a, b);
      const float share = length > 1e-3f ? std::min(0.25f, kMaxCut / length) : 0.0f;
      if (k > 0) cut.push_back(Vec3::LerpUnclamped(a, b, share));
      if (k + 2 < points.size()) cut.push_back(Vec3::LerpUnclamped(a, b, 1.0f - share));
    }
    cut.push_back(points.back());
    points = std::move(cut);
  }
  return points;
}
}  // namespace

float DistanceToRoute(const std::vector<Vec3>& route, const Vec3& point) {
  if (route.size() == 1) return FlatDistance(route.front(), point);
  float nearest = 1e30f;
  for (size_t i = 1; i < route.size(); ++i) {
    float fraction = 0.0f;
    nearest = std::min(nearest, FlatDistance(point, NearestOnSegment(point, route[i - 1], route[i], fraction)));
  }
  return nearest;
}

float DistanceToBox(const std::vector<Vec3>& route, const Vec3& low, const Vec3& high, float reach) {
  auto toBox = [&](const Vec3& p) {
    const float dx = std::max({low.x - p.x, 0.0f, p.x - high.x}), dz = std::max({low.z - p.z, 0.0f, p.z - high.z});
    return std::sqrt(dx * dx + dz * dz);
  };
  if (route.size() == 1) return toBox(route.front());
  const Vec3 corners[4] = {{low.x, 0, low.z}, {high.x, 0, low.z}, {high.x, 0, high.z}, {low.x, 0, high.z}};
  float nearest = 1e30f, along = 0.0f;
  for (size_t i = 1; i < route.size() && along < reach; ++i) {
    const Vec3 a = Flat(route[i - 1]);
    const float length = FlatDistance(route[i - 1], route[i]);
    const Vec3 b = length > reach - along ? Vec3::LerpUnclamped(a, Flat(route[i]), (reach - along) / length) : Flat(route[i]);
    along += length;
    // A segment that enters the box (its slab test on x and z)...
    float enter = 0.0f, leave = 1.0f;
    bool misses = false;
    for (int axis : {0, 2}) {
      const float o = a[axis], d = b[axis] - a[axis], lo = axis == 0 ? low.x : low.z, hi = axis == 0 ? high.x : high.z;
      if (std::fabs(d) < 1e-6f) {
        misses = misses || o < lo || o > hi;
        continue;
      }
      float t0 = (lo - o) / d, t1 = (hi - o) / d;
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0);
      leave = std::min(leave, t1);
    }
    if (!misses && enter <= leave) return 0.0f;
    // ...else the nearest of its ends to the box and the box's corners to it.
    nearest = std::min({nearest, toBox(a), toBox(b)});
    for (const Vec3& c : corners) {
      float f = 0.0f;
      nearest = std::min(nearest, FlatDistance(c, NearestOnSegment(c, a, b, f)));
    }
  }
  return nearest;
}

std::vector<Vec3> SidestepRoute(const std::vector<Vec3>& route, float side, float offset, float easeOut,
                                float easeBack) {
  constexpr float kHoldFor = 16.0f, kStep = 2.0f;
  const float kEaseOut = std::max(0.0f, easeOut), kHold = kEaseOut + kHoldFor, kBack = kHold + std::max(1.0f, easeBack);
  if (route.size() < 2) return route;
  // The stretch to move, sampled finely; the rest as it was.
  std::vector<Vec3> points{route.front()};
  std::vector<float> along{0.0f};
  size_t rest = route.size();
  for (size_t k = 1; k < route.size(); ++k) {
    const float length = FlatDistance(route[k - 1], route[k]);
    const int pieces = std::max(1, static_cast<int>(std::ceil(length / kStep)));
    int p = 1;
    for (; p <= pieces && along.back() < kBack; ++p) {
      points.push_back(Vec3::LerpUnclamped(route[k - 1], route[k], static_cast<float>(p) / static_cast<float>(pieces)));
      along.push_back(along.back() + length / static_cast<float>(pieces));
    }
    if (along.back() >= kBack) {
      rest = p > pieces ? k + 1 : k;  // the segment's end is still to come unless it was reached
      break;
    }
  }
  std::vector<Vec3> out;
  for (size_t k = 0; k < points.size(); ++k) {
    const float a = along[k];
    const float share = a < kEaseOut ? a / kEaseOut : a < kHold ? 1.0f : std::max(0.0f, (kBack - a) / (kBack - kHold));
    const Vec3 way = Flat(points[std::min(k + 1, points.size() - 1)] - points[k > 0 ? k - 1 : 0]);
    const float length = way.Length();
    const Vec3 right = length > 1e-4f ? Vec3{way.z, 0.0f, -way.x} / length : Vec3::Zero();
    out.push_back(points[k] + right * (side * offset * share));
  }
  for (size_t k = rest; k < route.size(); ++k) out.push_back(route[k]);
  return out;
}

void FollowController::Reset() {
  trail_.clear();
  recent_.clear();
  ahead_.clear();
  observed_ = false;
  passed_ = false;
  bikeAt_ = 0;
}

void FollowController::Observe(const Vec3& position, const Vec3& velocity, std::vector<Vec3> ahead) {
  if (observed_ && FlatDistance(position, position_) > kNewSuspect) Reset();
  position_ = position;
  velocity_ = velocity;
  ahead_ = std::move(ahead);
  observed_ = true;
  if (trail_.empty()) {
    trail_.push_back(position);
    recent_ = {position};
    return;
  }
  if (FlatDistance(trail_.back(), position) < kSpacing) return;
  // Backed up (out of a blockage) behind where its trail ends: the trail is
  // cut back to it, so the route does not send the bike there and back.
  bool cut = false;
  while (trail_.size() >= 2 &&
         Vec3::Dot(Flat(position - trail_.back()), Flat(trail_.back() - trail_[trail_.size() - 2])) < 0.0f) {
    trail_.pop_back();
    cut = true;
  }
  if (cut) {
    bikeAt_ = std::min(bikeAt_, trail_.size() - 1);
    trail_.push_back(position);
    recent_ = {position};
    return;
  }
  if (trail_.size() >= 2) {
    // The trail is kept as straight stretches: a sample that keeps every
    // sample since the stretch began within a hand's width of the line moves
    // the stretch's end, so the suspect's weaving reads as no bend at all.
    const Vec3& anchor = trail_[trail_.size() - 2];
    bool straight = FlatDistance(anchor, position) <= kStretch;
    for (size_t k = 0; straight && k < recent_.size(); ++k) {
      float f = 0.0f;
      straight = FlatDistance(recent_[k], NearestOnSegment(recent_[k], anchor, position, f)) <= kStraightness;
    }
    if (straight) {
      trail_.back() = position;
      recent_.push_back(position);
      return;
    }
  }
  trail_.push_back(position);
  recent_ = {position};
}

std::vector<Vec3> FollowController::Route(const Vec3& bike) {
  passed_ = false;
  if (!observed_) return {};
  std::vector<Vec3> route{bike};
  size_t next = trail_.size();  // first trail sample ahead of the bike
  if (trail_.size() >= 2) {
    // The trail segment nearest the bike, searched on from where it was last
    // (a trail crossing itself is not mistaken for its later pass), then
    // over the whole trail when the bike is not near that stretch.
    float fraction = 0.0f;
    auto nearest = [&](size_t first, size_t last, float& best) {
      size_t at = first;
      best = 1e30f;
      for (size_t s = first; s + 1 < trail_.size() && s <= last; ++s) {
        float f = 0.0f;
        const float d = FlatDistance(bike, NearestOnSegment(bike, trail_[s], trail_[s + 1], f));
        if (d < best) {
          best = d;
          at = s;
          fraction = f;
        }
      }
      return at;
    };
    const size_t first = bikeAt_ > 3 ? bikeAt_ - 3 : 0;
    float best = 0.0f;
    size_t at = nearest(first, first + kSearchSegments, best);
    if (best > kOffTrail) at = nearest(0, trail_.size(), best);
    // Still behind where the suspect set off (the start of a tail, with the
    // suspect well ahead up the street): the way is straight to the trail.
    const bool behindStart = at == 0 && fraction <= 0.0f && best < kStartReach;
    // Past the trail's end with the suspect behind: the bike went by it
    // while it was stuck or backing up.
    const Vec3 way = Flat(trail_.back() - trail_[at]);
    passed_ = at + 2 == trail_.size() && fraction >= 1.0f && best < kStartReach &&
              Vec3::Dot(Flat(position_ - bike), way) < 0.0f;
    if (passed_) {
      bikeAt_ = at;
      return LeadRoute(bike, way);
    }
    if (best > kOffTrail && !behindStart) return {};
    bikeAt_ = at;
    next = behindStart ? 0 : at + 1;
    // On the trail, the route starts where the bike meets it rather than at
    // the bike: a bike a little to one side of the line would otherwise see
    // the kink back onto it as a bend to slow for (steering brings it back).
    if (!behindStart) {
      float f = 0.0f;
      route.front() = NearestOnSegment(bike, trail_[at], trail_[at + 1], f);
      route.front().y = bike.y;
    }
  } else if (!trail_.empty() && FlatDistance(bike, trail_.front()) < 1.0f) {
    next = 1;
  }
  for (size_t k = next; k < trail_.size(); ++k) route.push_back(trail_[k]);
  if (FlatDistance(route.back(), position_) > 0.5f) route.push_back(position_);
  float length = 0.0f;
  for (const Vec3& p : ahead_) {
    length += FlatDistance(route.back(), p);
    if (length > kAheadLength) break;
    if (FlatDistance(route.back(), p) > 0.5f) route.push_back(p);
  }
  if (route.size() < 2) route.push_back(position_ + Vec3{0.0f, 0.0f, 0.01f});
  return Rounded(route);
}

std::vector<Vec3> FollowController::LeadRoute(const Vec3& bike, const Vec3& way) const {
  // In front of the suspect, standing still is standing in its way: the
  // bike rides on along the way the suspect means to go, ahead of it,
  // until the suspect comes by.
  std::vector<Vec3> route{bike};
  float length = 0.0f;
  for (const Vec3& p : ahead_) {
    if (Vec3::Dot(Flat(p - bike), way) <= 0.0f && route.size() == 1) continue;  // behind the bike
    length += FlatDistance(route.back(), p);
    if (length > kAheadLength) break;
    if (FlatDistance(route.back(), p) > 0.5f) route.push_back(p);
  }
  if (route.size() < 2) route.push_back(bike + way.Normalized() * 5.0f);
  return Rounded(route);
}

float FollowController::PullingAway(const Vec3& bike) const {
  const Vec3 v = Flat(velocity_);
  const Vec3 line = Flat(position_ - bike);
  const float length = line.Length();
  if (length < 1e-3f) return v.Length();
  const float along = Vec3::Dot(v, line / length);
  // Crossing the bike's line of sight at a junction still leads away along
  // the street the bike will take: its full speed counts.
  return along >= 0.0f ? v.Length() : along;
}

bool FollowController::Closing(const Vec3& bike, float bikeSpeed, float braking) const {
  const float closing = bikeSpeed - PullingAway(bike);
  if (closing <= 0.0f || braking <= 0.0f) return false;
  return closing * closing / (2.0f * braking) + kClearOfIt > FlatDistance(bike, position_);
}

bool FollowController::BackOff(const GapBand& band, float straight, const Vec3& bike, const Vec3& nose) const {
  const bool ahead = Vec3::Dot(Flat(position_ - bike), Flat(nose)) > 0.0f;
  return band.target > 0.0f && ahead && straight < band.target && PullingAway(bike) < -kBackingUp;
}

float FollowController::GapAlong(const Vec3& bike) const {
  const float straight = FlatDistance(bike, position_);
  if (trail_.size() < 2 || bikeAt_ + 1 >= trail_.size()) return straight;
  float f = 0.0f;
  const Vec3 on = NearestOnSegment(bike, trail_[bikeAt_], trail_[bikeAt_ + 1], f);
  float along = FlatDistance(bike, on) + FlatDistance(on, trail_[bikeAt_ + 1]);
  for (size_t k = bikeAt_ + 1; k + 1 < trail_.size(); ++k) along += FlatDistance(trail_[k], trail_[k + 1]);
  along += FlatDistance(trail_.back(), position_);
  return std::max(along, straight);
}

float FollowController::Speed(const GapBand& band, float straight, const Vec3& bike) const {
  // Gone past it: keep the gap ahead of it, out of its way (standing still
  // with nowhere it is known to go).
  if (passed_)
    return ahead_.empty() ? 0.0f : std::max(0.0f, SuspectSpeed() + kFollowGapGain * (band.target - straight));
  return FollowSpeed(band, GapAlong(bike), straight, PullingAway(bike));
}

std::string FollowController::Describe(const GapBand& band, float straight, const Vec3& bike) const {
  char line[220];
  std::snprintf(line, sizeof line,
                "gap %.1f m, %.1f m along (band %.0f/%.0f/%.0f) suspect (%.0f, %.0f) %.1f m/s pulling %.1f -> %.1f m/s, "
                "trail %zu",
                straight, GapAlong(bike), band.closest, band.target, band.farthest, position_.x, position_.z,
                SuspectSpeed(), PullingAway(bike), Speed(band, straight, bike), trail_.size());
  return line;
}

}  // namespace autopilot
