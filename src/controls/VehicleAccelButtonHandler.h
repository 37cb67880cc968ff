// VehicleAccelButtonHandler: one on-screen drive button (throttle, brake,
// left, right, lean forward, lean back) that writes its virtual axis while
// it is held and 0 when released.
#pragma once

#include "engine/core/Component.h"

class VehicleAccelButtonHandler : public engine::Component {
 public:
  enum class Type { Accelerator = 0, Break = 1, LeftTurn = 2, RightTurn = 3, LeanForward = 4, LeanBackward = 5 };

  Type ButtonType = Type::Accelerator;

  void OnPress(bool IsDown);

  unsigned Phases() const override { return 0; }
};
