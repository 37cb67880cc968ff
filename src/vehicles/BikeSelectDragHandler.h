// BikeSelectDragHandler: the touch area of the bike selection screen. It
// forwards drags to the selection handler, and a tap moves one bike left or
// right (or nothing) as configured.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerHandler.h"

class BikeSelectionHandler;

class BikeSelectDragHandler : public engine::Component, public engine::PointerHandler {
 public:
  enum class ClickAction { None = 0, MoveLeft = 1, MoveRight = 2 };

  BikeSelectionHandler* HandlerScript = nullptr;
  ClickAction ActionWhenClicked = ClickAction::None;

  bool HandlesDrag() const override { return true; }
  void OnDrag(engine::Vec2 Delta) override;
  void OnDragStart() override;
  void OnDragEnd() override;
  void OnClick() override;

  unsigned Phases() const override { return 0; }
};
