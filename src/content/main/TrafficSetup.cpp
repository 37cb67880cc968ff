// Main scene part: the traffic car templates, the spark template and the traffic manager's scene data.
#include "content/main/ScenePart.h"

namespace content {

void BuildTrafficSetup(engine::World& world, const MainSceneManagers& managers) {}

}  // namespace content
