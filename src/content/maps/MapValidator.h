// MapValidator: checks a map's lane network the way traffic will use it —
// every lane has a start and an end inside the map square, a length and six
// headings that follow its curve; every successor address resolves and starts where its predecessor
// ends (across the map's edges, modulo the map size); every lane reaches
// every other; junction flags keep crossing movements apart and let
// movements that cross nothing go; the game's fill gives a sensible density.
// It reports counts and a list of faults, one line each.
#pragma once

#include <string>
#include <vector>

#include "traffic/TrafficLaneManager.h"

namespace content {

struct MapValidationReport {
  int mapId = 0;
  int roads = 0;
  int lanes = 0;
  int junctions = 0;          // distinct intersection ids
  int junctionLanes = 0;
  int waitLanes = 0;          // WaitForClearIntersection
  int dontWaitLanes = 0;      // DontWaitForThisLane
  int successorLinks = 0;
  int crossingPairs = 0;      // junction lanes whose paths cross
  float laneMetres = 0.0f;    // true arc length of all lanes
  int cars = 0;
  float metresPerCar = 0.0f;
  std::vector<std::string> faults;

  bool Ok() const { return faults.empty(); }
  // One line of counts, e.g. for the program's --validate-maps.
  std::string Summary() const;
};

class MapValidator {
 public:
  static constexpr float kMinMetresPerCar = 60.0f;
  static constexpr float kMaxMetresPerCar = 150.0f;

  // `cars`: the game's fill on this map; 0 skips the density check.
  static MapValidationReport Validate(const TrafficLaneManager::MapTrafficData& data, int mapId, float mapSize,
                                      int cars);

  // Generates both cities, builds their lane networks in a scratch world,
  // validates them, bakes each navigation mesh and asks it for paths from the
  // spawn to random road points; prints summary lines per map and one line
  // per fault to stdout. Returns 0 when both are sound, 1 otherwise. This is
  // what `siren-rider --validate-maps` runs.
  static int ValidateAllMaps();
};

}  // namespace content
