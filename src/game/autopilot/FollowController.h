// FollowController: the gap to a moving suspect in the tailing and escort
// missions. It keeps the suspect's trail (where it has actually driven, as
// straight stretches), gives the driver the trail from the bike
// to the suspect, and on along the suspect's way ahead, as the route — so the
// bike turns where the suspect turned, not across the block — and picks the
// speed that holds the mission's gap: the suspect's own speed, plus a term
// on the gap error, and never more than lets the bike stop short of the
// suspect if it stopped dead.
// It has no scene access: the Autopilot component feeds it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/autopilot/AutopilotGoals.h"
#include "game/autopilot/LaneRoutePlanner.h"

namespace autopilot {

// `route` with its first few tens of metres moved `offset` metres to one side
// (`side` +1 right, -1 left of its way), easing out over `easeOut` metres
// (none: aside from the start) and back in over `easeBack`: the way round a
// car stuck across the suspect's trail (one it knocked aside), or past a
// slower one at speed, where a short ease would read as a hairpin.
std::vector<engine::Vec3> SidestepRoute(const std::vector<engine::Vec3>& route, float side, float offset,
                                        float easeOut = 4.0f, float easeBack = 14.0f);

// Flat metres from `point` to the nearest part of `route` (a huge number for
// an empty route).
float DistanceToRoute(const std::vector<engine::Vec3>& route, const engine::Vec3& point);

// Flat metres from the first `reach` metres of `route` to the box from `low`
// to `high` (its x and z; 0 when the route runs into it, a huge number for an
// empty route).
float DistanceToBox(const std::vector<engine::Vec3>& route, const engine::Vec3& low, const engine::Vec3& high,
                    float reach);

class FollowController {
 public:
  // Metres between the suspect's places sampled for the trail.
  static constexpr float kSpacing = 2.0f;

  // A new suspect (a new mission): the trail starts again.
  void Reset();
  // The suspect's place this frame, its velocity and the way it means to go
  // from here (its path's corners and waypoints; may be empty).
  void Observe(const engine::Vec3& position, const engine::Vec3& velocity, std::vector<engine::Vec3> ahead);

  // The route from `bike` along the trail to the suspect and on its way
  // ahead; empty when the bike is far from every part of the trail (the
  // caller then finds its own way to the suspect).
  std::vector<engine::Vec3> Route(const engine::Vec3& bike);

  // Metres from `bike` along the trail to the suspect (no less than the
  // straight distance): what the bike has to ride to be where it is.
  float GapAlong(const engine::Vec3& bike) const;
  // The speed to ride at `straight` metres from the suspect so as to hold
  // the band's gap (FollowSpeed, on the gap along the trail and how fast the
  // suspect pulls away from `bike`).
  float Speed(const GapBand& band, float straight, const engine::Vec3& bike) const;
  // How fast the suspect pulls away from `bike`, m/s: its speed, or, when
  // it comes back towards the bike (reversing, turned round), the negative
  // rate at which it closes.
  float PullingAway(const engine::Vec3& bike) const;

  // True when a bike at `bike` doing `bikeSpeed` closes on the suspect so
  // fast that braking at `braking` m/s^2 it would not stop clear of it (the
  // suspect stopped dead): the moment to treat it as an obstacle.
  bool Closing(const engine::Vec3& bike, float bikeSpeed, float braking) const;

  // True when the suspect, in front of a bike at `bike` with its nose along
  // `nose`, comes back towards it (backing out of a crash) nearer than the
  // band's gap: the bike backs away to keep it.
  bool BackOff(const GapBand& band, float straight, const engine::Vec3& bike, const engine::Vec3& nose) const;
  // The bike is past the trail's end with the suspect behind it (it went by
  // while the suspect was stuck): it rides on ahead of the suspect, along
  // its way, until the suspect comes by.
  bool Passed() const { return passed_; }

  const std::vector<engine::Vec3>& Trail() const { return trail_; }
  const engine::Vec3& SuspectPosition() const { return position_; }
  // The suspect's speed, m/s, flat.
  float SuspectSpeed() const { return Flat(velocity_).Length(); }
  bool Observed() const { return observed_; }

  // One line of what the controller sees, for a trace.
  std::string Describe(const GapBand& band, float straight, const engine::Vec3& bike) const;

 private:
  std::vector<engine::Vec3> LeadRoute(const engine::Vec3& bike, const engine::Vec3& way) const;

  std::vector<engine::Vec3> trail_;   // straight stretches, the last one ending at the latest sample
  std::vector<engine::Vec3> recent_;  // the samples of the last stretch
  std::vector<engine::Vec3> ahead_;
  engine::Vec3 position_;
  engine::Vec3 velocity_;
  bool observed_ = false;
  bool passed_ = false;
  size_t bikeAt_ = 0;  // trail sample the bike was last found at
};

}  // namespace autopilot
