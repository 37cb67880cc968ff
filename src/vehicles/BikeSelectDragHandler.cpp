#include "vehicles/BikeSelectDragHandler.h"

void BikeSelectDragHandler::OnDrag(engine::Vec2 Delta) {}
void BikeSelectDragHandler::OnDragStart() {}
void BikeSelectDragHandler::OnDragEnd() {}
void BikeSelectDragHandler::OnClick() {}
