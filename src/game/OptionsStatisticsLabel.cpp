/*
 * Writes the launch and play totals into one label line, each number in bold yellow markup, on
 * every enable; without a label or save manager the text stays as it was.
 */
#include "game/OptionsStatisticsLabel.h"

#include "engine/core/Math.h"
#include "engine/ui/Label.h"
#include "persistence/SaveDataManager.h"

std::string OptionsStatisticsLabel::Text(const AnalyticsStore& Analytics) {
  auto count = [](int n) { return "[b][FFEE00]" + engine::FormatNumber(n, "N0") + "[-][/b]"; };
  return "Game starts " + count(Analytics.TotalLaunches) + "   Levels played " + count(Analytics.TotalPlays);
}

void OptionsStatisticsLabel::OnEnable() {
  if (SelfLabel && SaveDataManager::Instance) SelfLabel->SetText(Text(SaveDataManager::Instance->PlayerAnalytics));
}
