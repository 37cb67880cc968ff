// Play statistics and one-time hint flags. Fields marked reserved are saved
// with the rest but nothing reads or changes them.
#pragma once

#include <cstdint>

class AnalyticsStore {
 public:
  AnalyticsStore() = default;

  int32_t TotalPlays = 0;            // levels entered (free rides and missions, retries too)
  float TotalPlayTime = 0.0f;        // seconds of unscaled time the application has run
  float TotalIngamePlayTime = 0.0f;  // the same, only while a level is played
  int32_t TotalLaunches = 0;   // program starts
  int32_t TotalCompleted = 0;  // reserved
  int32_t TotalFailed = 0;     // reserved
  int32_t TotalSkipped = 0;    // reserved
  int32_t TotalRetries = 0;    // reserved
  int32_t LastSelectedVehicleID = 0;  // catalogue index of the bike chosen last
  int32_t TotalBikeSelectViews = 0;
  bool HasSeenIntroTutorial = false;  // reserved
  bool HasSelectedControls = false;
  bool HasBeenToldAboutSkipping = false;
  bool HasEverOpenedBikeSelect = false;
  bool HasBeenNotifiedAboutBikeSelect = false;
  bool HasBeenNotifiedAboutMissions = false;

  bool operator==(const AnalyticsStore&) const = default;
};
