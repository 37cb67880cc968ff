// Main scene part: the input manager's button table and the main camera with its scene data.
#include "content/main/ScenePart.h"

namespace content {

void BuildControls(engine::World& world, const MainSceneManagers& managers) {}

}  // namespace content
