// UpdateModeSelectionTitle: the mission selection's title, naming the mode
// whose missions are shown.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class Label;
}

class UpdateModeSelectionTitle : public engine::Component {
 public:
  engine::Label* SelfLabel = nullptr;
  int LastModeId = 1;

  void Awake() override;
  void OnEnable() override;
  unsigned Phases() const override { return 0; }
};
