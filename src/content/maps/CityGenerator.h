// CityGenerator: makes the two cities from fixed seeds. A city is a square
// grid of junctions that wraps at the map's edges; every grid edge may be a
// street (some are left out for parks, water and variety, some are curved),
// and a few wrapping avenues plus a loop carry the traffic lane network —
// sized so that the game's fill of cars puts one car every 60-150 m of lane.
// The same map id always gives the same city, bit for bit.
#pragma once

#include "content/maps/CityData.h"

namespace content {

class CityGenerator {
 public:
  // Map 0: a smaller, greener town; map 1: a dense city. Other ids give map 0's plan.
  static CityData Generate(int mapId);

  // Geometry constants shared with the scene builder and tests.
  static constexpr float kLaneOffset = 2.5f;      // lane centre from the road's centreline
  static constexpr float kJunctionRadius = 14.0f;  // lanes stop this far from a junction's centre
  static constexpr float kMaxLaneLength = 150.0f;  // longer road runs are split into several lanes
};

}  // namespace content
