// MissionBook: the missions of the game as authored — for each one its name,
// brief, objective, type, map, and a walk along the city's streets from which
// its spawn point, pickups, destination or suspect route are placed, so that
// every position lies on a street and every route follows streets inside
// one map square. Star limits come from the length of the walk.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "missions/MissionManager.h"

namespace content {

enum class SuspectKind { Car, Bike };

// One placed mission: the catalogue record without its templates, where the
// bike starts, and the suspect's kind and route (AI types only).
struct PlacedMission {
  MissionData data;
  engine::Vec3 spawnPosition;
  engine::Quat spawnRotation;
  SuspectKind suspect = SuspectKind::Car;
  std::vector<engine::Vec3> route;  // the suspect's waypoints, the first is its start
  float walkLength = 0.0f;          // metres of street the mission covers
  bool largeTrafficExcluded = false;
  std::string error;                // an authoring fault (empty when placed)
};

class MissionBook {
 public:
  static constexpr int kPatrolMode = 1;
  static const char* ModeName(int mode);
  // The missions of the patrol mode, in play order (24, six per page).
  static std::vector<PlacedMission> PatrolMissions();
};

}  // namespace content
