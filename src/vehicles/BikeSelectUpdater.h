// BikeSelectUpdater: fills the distance summary of the bike selection
// screen (total and session miles, miles per bike).
#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Label;
}

// One bike's option on the selection screen.
struct BikeSelection {
  engine::Label* BottomLabel = nullptr;
};

class BikeSelectUpdater : public engine::Component {
 public:
  engine::Label* MilesDrivenLabel = nullptr;
  std::vector<BikeSelection> BikeOptions;

  void UpdateScreen();

  void OnEnable() override;
  unsigned Phases() const override { return 0; }
};
