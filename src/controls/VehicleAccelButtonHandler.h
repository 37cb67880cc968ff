// VehicleAccelButtonHandler: one on-screen drive button (throttle, brake,
// left, right, lean forward, lean back) that writes its virtual axis while
// it is held and 0 when released. It sits on the button's interactive
// widget and hears the UI toolkit's press and release.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

class VehicleAccelButtonHandler : public engine::Component, public engine::PointerHandler {
 public:
  enum class Type { Accelerator = 0, Break = 1, LeftTurn = 2, RightTurn = 3, LeanForward = 4, LeanBackward = 5 };

  Type ButtonType = Type::Accelerator;

  void OnPress(bool IsDown) override;

  unsigned Phases() const override { return 0; }
};
