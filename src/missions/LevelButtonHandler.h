// LevelButtonHandler: the component on each mission button; a tap or a
// controller confirm plays the select sound and starts that mission.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

class LevelButtonHandler : public engine::Component, public engine::PointerHandler {
 public:
  int ModeId = 0;
  int MissionId = 0;

  void OnClick() override;
  void OnControllerSelect();
  void DoEvent();

  unsigned Phases() const override { return 0; }
};
