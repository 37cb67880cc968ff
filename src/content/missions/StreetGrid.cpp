/*
 * Turns the city's street centrelines into a lookup by junction and compass step, then answers
 * walks over it. The constructor files a street under its lower junction, in one table for
 * eastward and one for northward streets. Street reads west and south steps from the neighbour's
 * entry, and Follow chains such lookups into a route. The grid keeps a reference to the city data,
 * which must outlive it.
 */
#include "content/missions/StreetGrid.h"

#include <algorithm>
#include <cmath>

namespace content {

StreetGrid::StreetGrid(const CityData& city)
    : city_(city),
      grid_(city.grid),
      spacing_(city.spacing),
      east_(static_cast<size_t>(city.grid * city.grid)),
      north_(static_cast<size_t>(city.grid * city.grid)) {
  const float half = city.mapSize * 0.5f;
  for (const StreetSpec& street : city.streets) {
    if (street.centreline.size() < 2) continue;
    const engine::Vec3 a = street.centreline.front(), b = street.centreline.back();
    // This inverts Junction: with a map of 400 and spacing of 100, x = -150 gives 50 / 100, so
    // column 0. Floor matters at the edge, where -0.1 must become -1 and be refused, while a plain
    // cast would give 0.
    const int i = static_cast<int>(std::floor((a.x + half) / spacing_));
    const int j = static_cast<int>(std::floor((a.z + half) / spacing_));
    const int bi = static_cast<int>(std::floor((b.x + half) / spacing_));
    const int bj = static_cast<int>(std::floor((b.z + half) / spacing_));
    if (i < 0 || j < 0 || i >= grid_ || j >= grid_) continue;
    // A street whose far end lies outside the square crosses the seam.
    if (bi == i + 1 && bj == j && bi < grid_) east_[static_cast<size_t>(Index(i, j))] = street.centreline;
    // The match needs the far end exactly one cell up on one axis and level on the other. A second
    // street between the same junctions replaces the first.
    if (bj == j + 1 && bi == i && bj < grid_) north_[static_cast<size_t>(Index(i, j))] = street.centreline;
  }
}

engine::Vec3 StreetGrid::Junction(int i, int j) const {
  const float half = city_.mapSize * 0.5f;
  return {-half + (static_cast<float>(i) + 0.5f) * spacing_, 0.0f, -half + (static_cast<float>(j) + 0.5f) * spacing_};
}

const std::vector<engine::Vec3>* StreetGrid::Street(int i, int j, char direction) const {
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < grid_ && y < grid_; };
  const std::vector<engine::Vec3>* line = nullptr;
  switch (direction) {
    case 'E': line = inside(i + 1, j) ? &east_[static_cast<size_t>(Index(i, j))] : nullptr; break;
    case 'W': line = inside(i - 1, j) ? &east_[static_cast<size_t>(Index(i - 1, j))] : nullptr; break;
    case 'N': line = inside(i, j + 1) ? &north_[static_cast<size_t>(Index(i, j))] : nullptr; break;
    case 'S': line = inside(i, j - 1) ? &north_[static_cast<size_t>(Index(i, j - 1))] : nullptr; break;
  }
  // An outside neighbour, an unknown letter and an empty slot all end as null, so callers have one
  // case to test.
  return line && !line->empty() ? line : nullptr;
}

bool StreetGrid::HasStreet(int i, int j, char direction) const { return Street(i, j, direction) != nullptr; }

bool StreetGrid::IsWater(const engine::Vec3& p) const {
  // Water rectangles are flat: their y holds the map's z. Points on the border count as water.
  for (const WaterSpec& w : city_.water)
    if (p.x >= w.min.x && p.x <= w.max.x && p.z >= w.min.y && p.z <= w.max.y) return true;
  return false;
}

StreetGrid::Walk StreetGrid::Follow(int i, int j, const std::string& steps) const {
  Walk walk;
  if (i < 0 || j < 0 || i >= grid_ || j >= grid_) {
    walk.error = "the start is outside the grid";
    return walk;
  }
  walk.junctions.push_back(Junction(i, j));
  for (char step : steps) {
    const std::vector<engine::Vec3>* street = Street(i, j, step);
    if (!street) {
      // A failed walk keeps the junctions, streets and length gathered so far, so callers must
      // check valid before using them.
      walk.error = std::string("no street ") + step + " of junction " + std::to_string(i) + "," + std::to_string(j);
      return walk;
    }
    // Street points into the grid's own table, so the line is copied before it may be reversed.
    std::vector<engine::Vec3> line = *street;
    if (step == 'W' || step == 'S') std::reverse(line.begin(), line.end());  // stored from the lower junction
    i += step == 'E' ? 1 : step == 'W' ? -1 : 0;
    j += step == 'N' ? 1 : step == 'S' ? -1 : 0;
    walk.junctions.push_back(Junction(i, j));
    walk.length += Length(line);
    walk.streets.push_back(std::move(line));
  }
  walk.valid = true;
  return walk;
}

float StreetGrid::Length(const std::vector<engine::Vec3>& line) {
  float length = 0.0f;
  for (size_t k = 1; k < line.size(); ++k) length += engine::Vec3::Distance(line[k - 1], line[k]);
  return length;
}

engine::Vec3 StreetGrid::Along(const std::vector<engine::Vec3>& line, float metres) {
  if (line.empty()) return {};
  for (size_t k = 1; k < line.size(); ++k) {
    const float piece = engine::Vec3::Distance(line[k - 1], line[k]);
    // For a line (0,0,0), (0,0,10), (10,0,10) and 14 metres, the first piece uses up 10 and the
    // remaining 4 of 10 give (4,0,10). The test on piece skips repeated points, which would divide
    // by zero.
    if (metres <= piece && piece > 0.0f) return line[k - 1] + (line[k] - line[k - 1]) * (metres / piece);
    metres -= piece;
  }
  return line.back();
}

}  // namespace content
