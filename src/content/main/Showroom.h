// Showroom: the 3D scene of the bike selection screen — a dark hall well away
// from the maps with a long lit platform, a turntable under each bike, a
// backdrop with the force's stripe, lamps over every bike and red and blue
// light at the ends, and the selection camera sliding along the row.
// Build() takes the display models in catalogue order and hands the row and
// the camera to the selection handler; DisplayModelOf() makes a model that
// looks like a catalogue vehicle (its drawn parts only, no physics or sound).
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine
class BikeSelectionHandler;

namespace content {

class Showroom {
 public:
  // Where the hall stands: below the city, out of every map's way.
  static constexpr engine::Vec3 kOrigin{0, -400, 0};
  static engine::GameObject* Build(engine::World& world, BikeSelectionHandler& handler,
                                   const std::vector<engine::GameObject*>& models);
  static engine::GameObject* DisplayModelOf(engine::World& world, engine::GameObject& vehicle);
};

}  // namespace content
