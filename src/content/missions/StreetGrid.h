// StreetGrid: the cities' street plan as the junction grid it was made from
// — junction (i, j) at the centre of grid cell (i, j), and which of the
// streets between neighbouring junctions exist — for placing mission spawns,
// pickups, destinations and suspect routes on the streets. A walk is a
// string of compass steps ("EENW") from one junction to the next; walks that
// would cross an edge of the map (where it wraps) are refused, so a route
// stays inside one map square.
#pragma once

#include <string>
#include <vector>

#include "content/maps/CityData.h"
#include "engine/core/Math.h"

namespace content {

class StreetGrid {
 public:
  explicit StreetGrid(const CityData& city);

  int Size() const { return grid_; }
  float Spacing() const { return spacing_; }
  engine::Vec3 Junction(int i, int j) const;
  // Whether the street from junction (i, j) one step in `direction` (one of
  // "ENWS") exists and stays inside the map square.
  bool HasStreet(int i, int j, char direction) const;
  bool IsWater(const engine::Vec3& p) const;

  struct Walk {
    bool valid = false;
    std::string error;                    // why not, when not valid
    std::vector<engine::Vec3> junctions;  // the start and every junction reached
    float length = 0.0f;                  // metres along the streets
  };
  Walk Follow(int i, int j, const std::string& steps) const;

  // The point `metres` along the straight street from `from` to `to`.
  static engine::Vec3 Along(const engine::Vec3& from, const engine::Vec3& to, float metres);

 private:
  int Index(int i, int j) const { return j * grid_ + i; }
  const CityData& city_;
  int grid_ = 0;
  float spacing_ = 0.0f;
  std::vector<bool> east_, north_;  // street from (i, j) to (i + 1, j) / (i, j + 1), inside the square
};

}  // namespace content
