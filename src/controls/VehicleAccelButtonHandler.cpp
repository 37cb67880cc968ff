#include "controls/VehicleAccelButtonHandler.h"

void VehicleAccelButtonHandler::OnPress(bool IsDown) {}
