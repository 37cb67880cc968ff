// PropModels: the street props a rider can knock over — traffic cones, road
// barriers, bins and benches — as templates. Each prop is one object on the
// props layer; the map places them, frozen until the player hits them.
#pragma once

#include "engine/core/World.h"

namespace content {

class PropModels {
 public:
  static engine::GameObject* Cone(engine::World& world);
  static engine::GameObject* Barrier(engine::World& world);
  static engine::GameObject* Bin(engine::World& world);
  static engine::GameObject* Bench(engine::World& world);
};

}  // namespace content
