// PickupModels: the collectable pickup — a spinning, bobbing gem on the
// child "Movable" inside a trigger, with a tall light beam ("Beam", a
// particle system whose start alpha fades with distance) and a glow light —
// and the destination marker of drive-to missions: a glowing ring on the
// road, an arrow above it and a beam seen from afar.
#pragma once

#include "engine/core/World.h"

namespace content {

class PickupModels {
 public:
  static engine::GameObject* Pickup(engine::World& world);
  static engine::GameObject* DestinationMarker(engine::World& world);
};

}  // namespace content
