// Main scene part: the player's vehicles: bike and car rigs and their catalogue entries.
#include "content/main/ScenePart.h"

namespace content {

void BuildVehicleCatalogue(engine::World& world, const MainSceneManagers& managers) {}

}  // namespace content
