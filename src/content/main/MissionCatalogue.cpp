// Main scene part: the modes and missions of the catalogue and the spawn points of the missions.
#include "content/main/ScenePart.h"

namespace content {

void BuildMissionCatalogue(engine::World& world, const MainSceneManagers& managers) {}

}  // namespace content
