// ModeSelectionHandler: the player's totals on the level selection screen —
// missions attempted, miles ridden, top speed, time played and stars — with
// the time label ticking every second.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
class Transform;
class Widget;
}  // namespace engine

class ModeSelectionHandler : public engine::Component {
 public:
  engine::Label* missionStatLabel = nullptr;
  engine::Label* milesDrivenStatLabel = nullptr;
  engine::Label* topSpeedStatLabel = nullptr;
  engine::Label* timePlayedStatLabel = nullptr;
  engine::Label* starsEarnedStatLabel = nullptr;
  int cachedTotalPlaytimeSeconds = 0;
  float secondCounter = 0.0f;
  engine::Transform* mainContainerTransform = nullptr;
  engine::Widget* bottomContainerWidget = nullptr;

  // "1h 2m 5s" for 3725 seconds.
  static std::string SecondsToFormattedTime(int Seconds);

  void OnEnable() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }
};
