// OptionsStatisticsLabel: the counts of the saved statistics that have no
// button of their own on the Options card — how often the game was started
// and how many levels were entered — filled in each time the card shows.
#pragma once

#include <string>

#include "engine/core/Component.h"

class AnalyticsStore;
namespace engine {
class Label;
}

class OptionsStatisticsLabel : public engine::Component {
 public:
  engine::Label* SelfLabel = nullptr;

  static std::string Text(const AnalyticsStore& Analytics);

  void OnEnable() override;
  unsigned Phases() const override { return 0; }
};
