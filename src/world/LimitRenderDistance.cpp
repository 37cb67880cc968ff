#include "world/LimitRenderDistance.h"

void LimitRenderDistance::Awake() {}
