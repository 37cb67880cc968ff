// The saved results of one mission: completions, failures, attempts and the
// best star rating. One per mission of a mode, in catalogue order.
#pragma once

#include <cstdint>

class MissionStore {
 public:
  MissionStore() = default;
  MissionStore(bool isCompleted, int32_t totalPasses, int32_t totalFails, int32_t totalAttempts, int32_t starRating)
      : IsCompleted(isCompleted),
        TotalPasses(totalPasses),
        TotalFails(totalFails),
        TotalAttempts(totalAttempts),
        StarRating(starRating) {}

  bool IsCompleted = false;  // reserved: read but never set by any flow
  int32_t TotalPasses = 0;
  int32_t TotalFails = 0;
  int32_t TotalAttempts = 0;
  int32_t StarRating = 0;  // best rating reached, 0 to 3

  bool operator==(const MissionStore&) const = default;
};
