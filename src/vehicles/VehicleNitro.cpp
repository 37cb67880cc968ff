#include "vehicles/VehicleNitro.h"

void VehicleNitro::OnEnable() {}
void VehicleNitro::FixedUpdate() {}
