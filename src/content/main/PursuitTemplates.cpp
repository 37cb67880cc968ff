// Main scene part: the suspect vehicles' templates and routes (the missions' AI vehicles).
#include "content/main/ScenePart.h"

namespace content {

void BuildPursuitTemplates(engine::World& world, const MainSceneManagers& managers) {}

}  // namespace content
