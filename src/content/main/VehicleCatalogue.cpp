// Main scene part: the player's vehicles: bike and car rigs and their catalogue entries.
#include "content/main/ScenePart.h"
#include "content/vehicles/VehicleCatalogue.h"
#include "vehicles/VehicleManager.h"

namespace content {

void BuildVehicleCatalogue(engine::World& world, const MainSceneManagers& managers) {
  if (managers.Vehicles) VehicleCatalogue::Build(world, *managers.Vehicles);
}

}  // namespace content
