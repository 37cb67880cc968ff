// AutopilotGoals: what the autopilot rides for in each kind of mission —
// the order of a Collect mission's pickups, and the speed that keeps the
// right gap to a suspect (far enough not to be seen, near enough not to
// lose it; no gap at all when ramming).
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

// The gap, in metres, the autopilot keeps to the suspect; 0 = ram it.
float FollowGap(MissionKind kind);

// The speed to ride at `distance` metres behind a suspect doing
// `suspectSpeed` m/s: faster when too far, slower (down to a stop) when too close.
float FollowSpeed(MissionKind kind, float distance, float suspectSpeed);

}  // namespace autopilot
