#include "vehicles/BikeSelectionHandler.h"

BikeSelectionHandler* BikeSelectionHandler::Instance = nullptr;

void BikeSelectionHandler::Awake() {
  if (!Instance) Instance = this;
}

void BikeSelectionHandler::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void BikeSelectionHandler::OnEnable() {}
void BikeSelectionHandler::Update() {}
void BikeSelectionHandler::ChangeSelection(int ChangeAmount) {}
void BikeSelectionHandler::DragSelection(engine::Vec2 Delta) {}
void BikeSelectionHandler::OnDragStart() {}
void BikeSelectionHandler::OnDragEnd() {}
