#include "world/GRCamRotate.h"

void GRCamRotate::Update() {}
