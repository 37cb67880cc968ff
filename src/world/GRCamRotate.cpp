#include "world/GRCamRotate.h"

#include "engine/core/Transform.h"

// A fixed amount per frame, whatever the frame time.
void GRCamRotate::Update() { transform().Rotate(engine::Vec3(0, 1, 0), 0.3f, engine::Space::Self); }
