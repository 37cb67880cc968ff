/*
 * Passes pointer events straight to the selection handler and keeps no drag state of its own.
 * Without a handler each event is dropped, and a tap becomes a step of one bike at most.
 */
#include "vehicles/BikeSelectDragHandler.h"

#include "vehicles/BikeSelectionHandler.h"

void BikeSelectDragHandler::OnDrag(engine::Vec2 Delta) {
  if (HandlerScript) HandlerScript->DragSelection(Delta);
}

void BikeSelectDragHandler::OnDragStart() {
  if (HandlerScript) HandlerScript->OnDragStart();
}

void BikeSelectDragHandler::OnDragEnd() {
  if (HandlerScript) HandlerScript->OnDragEnd();
}

void BikeSelectDragHandler::OnClick() {
  if (!HandlerScript) return;
  if (ActionWhenClicked == ClickAction::MoveRight) HandlerScript->ChangeSelection(1);
  else if (ActionWhenClicked == ClickAction::MoveLeft) HandlerScript->ChangeSelection(-1);
}
