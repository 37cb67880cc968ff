// Main scene part: the traffic car templates, the spark template and the traffic manager's scene data.
#include "content/main/ScenePart.h"
#include "content/models/TrafficCarModels.h"
#include "traffic/TrafficLaneManager.h"

namespace content {

void BuildTrafficSetup(engine::World& world, const MainSceneManagers& managers) {
  if (managers.Traffic) TrafficCarModels::Configure(*managers.Traffic);
}

}  // namespace content
