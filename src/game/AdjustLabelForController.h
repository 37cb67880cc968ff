// AdjustLabelForController: a caption that reads differently while a game
// controller is the input (a button hint in a help text, for instance).
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
}

class AdjustLabelForController : public engine::Component {
 public:
  engine::Label* selfLabel = nullptr;
  std::string touchLabelString;
  std::string controllerLabelString;

  void Awake() override;
  void OnEnable() override;
  unsigned Phases() const override { return 0; }
};
