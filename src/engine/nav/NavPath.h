// NavPath: the result of a path query, a list of corner points from the start
// to the end (or to the reachable point nearest the end) and a status.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class NavPathStatus {
  Complete,  // the corners run from the start to the end
  Partial,   // the end cannot be reached; the corners stop at the nearest reachable point
  Invalid,   // no path: a point is off the mesh, or nothing was computed
};

struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<Vec3> corners;

  void Clear() {
    status = NavPathStatus::Invalid;
    corners.clear();
  }
  // Sum of the corner-to-corner distances.
  float Length() const;
};

const char* ToString(NavPathStatus status);

}  // namespace engine
