// AutopilotGoals: what the autopilot rides for in each kind of mission —
// the order of a Collect mission's pickups, and the band of distances to a
// suspect and the speed that holds it (far enough not to be seen, near
// enough not to lose it; no gap at all when ramming).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace autopilot {

// The mission kinds, numbered as the mission catalogue numbers them.
enum class MissionKind { Collect = 0, FollowFar = 1, FollowDestroy = 2, FollowNear = 3, DriveToDestination = 4, Escort = 5, FreeRide = -1 };

// How far it is to ride from one place to another (over the streets, say);
// the straight flat distance when none is given.
using RideDistance = std::function<float(const engine::Vec3& from, const engine::Vec3& to)>;

// The order for visiting every pickup from `start` that makes the shortest
// ride: found exactly for up to kExactPickups of them (a mission's handful),
// else nearest first improved by reversing stretches (2-opt) while that
// shortens the ride.
constexpr int kExactPickups = 12;
std::vector<int> OrderPickups(const engine::Vec3& start, const std::vector<engine::Vec3>& pickups,
                              const RideDistance& distance = {});

// The straight distances, metres, a following ride is judged by.
struct GapBand {
  float closest = 0.0f;   // never nearer: spooked, or a bump into it
  float target = 0.0f;    // the gap held
  float farthest = 0.0f;  // keep nearer: the best rating ends here
};

// Share of a gap error the following speed adds to the suspect's, per second.
constexpr float kFollowGapGain = 0.4f;

// The band of each kind; all zero for ramming and the kinds without a suspect.
GapBand FollowBand(MissionKind kind);

// The speed to ride `along` metres behind a suspect (along the way it
// drove), `straight` metres from it as the crow flies, while it pulls away
// at `suspectSpeed` m/s (negative when it comes back towards the bike): its
// speed plus a share of the gap error, never faster than the bike can still
// stop short of the band's closest straight distance should the suspect
// stop dead, never backwards. No limit when the band keeps no gap.
float FollowSpeed(const GapBand& band, float along, float straight, float suspectSpeed);

}  // namespace autopilot
