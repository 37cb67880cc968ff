// TrafficCarModels: the six kinds of civilian car that fill the streets —
// saloon, hatchback, estate, van, taxi and bus — as templates painted in a
// colour of the caller's choice (the taxi is always yellow). Each has wheels
// "WheelFL", "WheelFR", "WheelRL", "WheelRR", head and tail lights, and two
// hazard-light objects: "HazardLightsOff" (dull amber lenses, shown) and
// "HazardLightsOn" (glowing lenses with lights, inactive until the car is
// knocked off its lane). Forward is +Z, the ground is y = 0.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace content {

class TrafficCarModels {
 public:
  enum class Kind { Saloon, Hatchback, Estate, Van, Taxi, Bus };
  static constexpr int kKindCount = 6;

  static engine::GameObject* Build(engine::World& world, Kind kind, const engine::Color& paint);
  // A template per kind with a colour picked from the kind's palette by `variant`.
  static engine::Template TemplateFor(Kind kind, int variant = 0);
  static std::string KindName(Kind kind);

  // The low, wide getaway car of the suspect missions, in its own dark red.
  static engine::GameObject* BuildSuspectCar(engine::World& world);
};

}  // namespace content
