// Main scene part: the riders' scene data, the skid mark mesh, the tumbling props' manager and the bike selection row.
#include "content/main/ScenePart.h"

namespace content {

void BuildRiderAndSelection(engine::World& world, const MainSceneManagers& managers) {}

}  // namespace content
