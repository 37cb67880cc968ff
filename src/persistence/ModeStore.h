// The saved state of one mode: the level page last shown for it and the
// results of its missions. One per mode of the catalogue, in the same order.
#pragma once

#include <cstdint>
#include <vector>

#include "persistence/MissionStore.h"

class ModeStore {
 public:
  ModeStore() = default;

  int32_t LastViewedPage = 0;
  std::vector<MissionStore> Missions;

  bool operator==(const ModeStore&) const = default;
};
