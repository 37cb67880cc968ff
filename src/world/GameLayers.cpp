/*
 * Registers names for the game's layer numbers, leaving out the default layer; this must happen
 * before code such as LimitRenderDistance looks a layer up by name.
 */
#include "world/GameLayers.h"

#include "engine/core/Layers.h"

namespace world {

void GameLayers::NameAll() {
  engine::Layers::SetName(kWater, "Water");
  engine::Layers::SetName(kRoad, "Road");
  engine::Layers::SetName(kPlayer, "Player");
  engine::Layers::SetName(kBike, "Bike");
  engine::Layers::SetName(kAI, "AI");
  engine::Layers::SetName(kDynamicAI, "DynamicAI");
  engine::Layers::SetName(kProps, "Props");
  engine::Layers::SetName(kBuildings, "Buildings");
  engine::Layers::SetName(kWheel, "Wheel");
}

}  // namespace world
