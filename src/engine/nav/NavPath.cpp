/*
 * Sums a path's length over neighbouring corners and names its status.
 */
#include "engine/nav/NavPath.h"

namespace engine {

float NavPath::Length() const {
  float length = 0.0f;
  // Starting at 1 gives an empty or one-corner path length 0.
  for (size_t i = 1; i < corners.size(); ++i) length += Vec3::Distance(corners[i - 1], corners[i]);
  return length;
}

const char* ToString(NavPathStatus status) {
  switch (status) {
    case NavPathStatus::Complete:
      return "complete";
    case NavPathStatus::Partial:
      return "partial";
    case NavPathStatus::Invalid:
      return "invalid";
  }
  return "invalid";
}

}  // namespace engine
