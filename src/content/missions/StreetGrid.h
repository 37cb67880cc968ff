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
    // The centreline of each street walked, from one junction to the next
    // (curved streets bend; a straight one is its two ends).
    std::vector<std::vector<engine::Vec3>> streets;
    float length = 0.0f;  // metres along the streets
  };
  Walk Follow(int i, int j, const std::string& steps) const;

  // The point `metres` along a polyline (its end beyond it).
  static engine::Vec3 Along(const std::vector<engine::Vec3>& line, float metres);
  static float Length(const std::vector<engine::Vec3>& line);

 private:
  int Index(int i, int j) const { return j * grid_ + i; }
  const CityData& city_;
  int grid_ = 0;
  float spacing_ = 0.0f;
  // The street from (i, j) to (i + 1, j) / (i, j + 1) inside the square, as
  // its centreline from (i, j); empty when there is none.
  std::vector<std::vector<engine::Vec3>> east_, north_;
  const std::vector<engine::Vec3>* Street(int i, int j, char direction) const;
};

}  // namespace content
