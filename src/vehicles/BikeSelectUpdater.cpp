#include "vehicles/BikeSelectUpdater.h"

void BikeSelectUpdater::UpdateScreen() {}
void BikeSelectUpdater::OnEnable() {}
