/*
 * Fills five statistics labels when the component is enabled, then keeps the time played moving.
 * OnEnable reads the totals from the save data, mission and vehicle singletons, using zero where
 * one is missing, and restarts the shared seconds counter. Update adds unscaled frame time to that
 * counter and rewrites only the time label, so the other four keep their values until the next
 * enable.
 */
#include "missions/ModeSelectionHandler.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/Widget.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "vehicles/VehicleManager.h"

namespace {

// A number with thousands separators and a fixed count of decimals ("N0", "N2").
std::string Grouped(double value, int decimals) {
  char raw[64];
  std::snprintf(raw, sizeof raw, "%.*f", decimals, value);
  std::string text(raw);
  const bool negative = !text.empty() && text[0] == '-';
  const size_t start = negative ? 1 : 0;
  size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  // Works leftwards from the decimal point, so an inserted comma never shifts a position still to
  // be used. For 1234567 the commas go in at 4 and then at 1, giving 1,234,567. Starting after the
  // sign keeps -123 from becoming -,123.
  for (size_t at = point; at > start + 3; at -= 3) text.insert(at - 3, ",");
  return text;
}

void SetLabel(engine::Label* label, const std::string& text) {
  if (label) label->SetText(text);
}

}  // namespace

std::string ModeSelectionHandler::SecondsToFormattedTime(int Seconds) {
  const int days = Seconds / 86400;
  const int hours = (Seconds / 3600) % 24;
  const int minutes = (Seconds / 60) % 60;
  const int seconds = Seconds % 60;
  std::string text;
  // Days and hours are left out when zero, even between other units: 86400 gives "1d 0m 0s".
  if (days > 0) text += std::to_string(days) + "d ";
  if (hours > 0) text += std::to_string(hours) + "h ";
  return text + std::to_string(minutes) + "m " + std::to_string(seconds) + "s";
}

void ModeSelectionHandler::OnEnable() {
  const SaveDataManager* saves = SaveDataManager::Instance;
  cachedTotalPlaytimeSeconds =
      saves ? static_cast<int>(std::nearbyint(static_cast<double>(saves->PlayerAnalytics.TotalPlayTime))) : 0;
  secondCounter = 0.0f;
  MissionManager* missions = MissionManager::Instance;
  const VehicleManager* vehicles = VehicleManager::Instance;
  SetLabel(missionStatLabel, "[b][FFEE00]" + Grouped(missions ? missions->GetMassTotalAttempts() : 0, 0) +
                                 " missions[-][/b] :mission:");
  SetLabel(milesDrivenStatLabel,
           "[b][FFEE00]" + Grouped(vehicles ? vehicles->TotalDriveDistance : 0.0, 2) + " miles[-][/b] :distance:");
  SetLabel(topSpeedStatLabel, "[b][FFEE00]" + Grouped(vehicles ? vehicles->topSpeedRecord : 0.0, 2) + " mph[-][/b] :speed:");
  SetLabel(timePlayedStatLabel, "[b][FFEE00]" + SecondsToFormattedTime(cachedTotalPlaytimeSeconds) + "[-][/b] :time:");
  SetLabel(starsEarnedStatLabel,
           "[b][FFEE00]" + Grouped(missions ? missions->GetObtainedStarCount() : 0, 0) + "[-][/b] :star:");
  if (bottomContainerWidget && mainContainerTransform)
    if (auto* main = mainContainerTransform->gameObject().GetComponent<engine::Widget>()) {
      bottomContainerWidget->SetAnchor(engine::UiSide::Left, main, 0.0f, 21.0f);
      bottomContainerWidget->UpdateAnchors();
    }
}

void ModeSelectionHandler::Update() {
  secondCounter += time().unscaledDeltaTime;
  if (secondCounter < 1.0f) return;
  // A long frame can hold several seconds: 2.3 adds 2 to the total and leaves 0.3 in the counter,
  // so fractions carry over instead of being lost.
  const int whole = static_cast<int>(secondCounter);
  cachedTotalPlaytimeSeconds += whole;
  secondCounter -= static_cast<float>(whole);
  SetLabel(timePlayedStatLabel, "[b][FFEE00]" + SecondsToFormattedTime(cachedTotalPlaytimeSeconds) + "[-][/b] :time:");
}
