// TipRandomizer: a label that shows a title line and one tip picked at
// random each time it is shown (the loading screen's hint).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Label;
}

class TipRandomizer : public engine::Component {
 public:
  engine::Label* SelfUILabel = nullptr;
  std::string TitleText = "[FFEE00][b]Tap[/b] a mode to play![-]";
  std::vector<std::string> Tips = {
      "[sup]Tip: Freeroam allows you to explore the city freely![/sup]",
      "[sup]Tip: Change bike by selecting the bike icon ingame![/sup]",
  };

  void Awake() override;
  void OnEnable() override;
  unsigned Phases() const override { return 0; }
};
