// MapTrafficBuilder: turns a city's lane network into scene objects and the
// traffic manager's records — one object per road, under it one start object
// per lane carrying its LaneBezierHandler (with the end and control points as
// children), the six headings and the length prepared, successors linked.
#pragma once

#include "content/maps/CityData.h"
#include "traffic/TrafficLaneManager.h"

namespace engine {
class Transform;
class World;
}  // namespace engine

namespace content {

class MapTrafficBuilder {
 public:
  static TrafficLaneManager::MapTrafficData Build(engine::World& world, const CityData& city,
                                                  engine::Transform* parent);
};

}  // namespace content
