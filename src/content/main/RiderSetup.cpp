// Main scene part: the riders' scene data, the skid mark mesh, the tumbling props' manager and the bike selection row.
#include "content/main/ScenePart.h"

#include "content/main/Showroom.h"
#include "content/models/RiderModel.h"
#include "engine/core/GameObject.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/BikeSelectionHandler.h"
#include "vehicles/VehicleManager.h"

namespace content {

void BuildRiderAndSelection(engine::World& world, const MainSceneManagers& managers) {
  if (!managers.Vehicles) return;
  std::vector<engine::GameObject*> models;
  for (VehicleData& v : managers.Vehicles->Vehicles) {
    // One display model per catalogue entry, so the row and the catalogue
    // always have the same count (made before the rider sits on it).
    if (v.Container) models.push_back(Showroom::DisplayModelOf(world, *v.Container));
    else models.push_back(world.CreateObject(v.BikeName + " Display"));
    // Every police bike gets its rider.
    if (v.BikeScript && !v.BikeScript->gameObject().GetComponent<BikeAnimation>())
      RiderModel::MountOn(v.BikeScript->gameObject(), *v.BikeScript);
  }
  if (managers.BikeSelection) Showroom::Build(world, *managers.BikeSelection, models);
}

}  // namespace content
