#include "vehicles/WheelSkidmarks.h"

void WheelSkidmarks::Start() {}
void WheelSkidmarks::FixedUpdate() {}
