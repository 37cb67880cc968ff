// PoliceBikeModels: the police motorbikes of the catalogue, each a template of
// a distinct style — a touring patrol bike with panniers and a screen, a
// faired sports interceptor, a dirt scrambler, a long low cruiser, a city
// scooter and a tall adventure bike. Every one carries red and blue siren
// lamps ("SirenRed", "SirenBlue", lights off until the siren runs), a
// headlight, wheels named "WheelFront" and "WheelRear", and the points the
// rider's hands, feet and seat go to ("HandleLeft", "HandleRight",
// "FootLeft", "FootRight", "RiderSeat"). Forward is +Z, the ground is y = 0.
#pragma once

#include <string>

#include "engine/core/World.h"

namespace content {

class PoliceBikeModels {
 public:
  enum class Style { Patrol, Interceptor, Scrambler, Cruiser, Scooter, Adventure };
  static constexpr int kStyleCount = 6;

  static engine::GameObject* Build(engine::World& world, Style style);
  static engine::Template TemplateFor(Style style);
  static std::string StyleName(Style style);
  // The suspect's motorbike: the same builder, a black and green sports bike
  // with no police fittings, on the mission vehicle's layer.
  static engine::GameObject* BuildSuspectBike(engine::World& world);
};

}  // namespace content
