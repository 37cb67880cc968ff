// TrafficCarModels: the six kinds of civilian car that fill the streets —
// saloon, hatchback, estate, van, taxi and bus — as templates painted in a
// colour of the caller's choice (the taxi is always yellow), and the spark
// effect of traffic collisions.
//
// A traffic car is few objects, since hundreds are made at a level entry:
// the root (layer AI, a kinematic body with one box collider, the horn's
// audio source, VehicleRefData and AICarHandler), one vertex-coloured body
// mesh, one lamp mesh, four wheels "WheelFL", "WheelFR", "WheelRL",
// "WheelRR", and two hazard-light objects: "HazardLightsOff" (dull amber
// lenses, shown at the root's origin) and "HazardLightsOn" (glowing lenses
// with a light at each of the four corner lamps, kept out of sight below the
// car until the collision component swaps the two). Forward is +Z, the
// ground is y = 0. Meshes are shared between cars of one kind and colour.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

class TrafficLaneManager;

namespace content {

class TrafficCarModels {
 public:
  enum class Kind { Saloon, Hatchback, Estate, Van, Taxi, Bus };
  static constexpr int kKindCount = 6;

  static engine::GameObject* Build(engine::World& world, Kind kind, const engine::Color& paint);
  // The same car with every part its own object ("Body", "Cabin", "Windows",
  // "Bumper", "Headlight", ...) and no traffic components: for a driven car
  // whose panels dent.
  static engine::GameObject* BuildDetailed(engine::World& world, Kind kind, const engine::Color& paint);
  // A template per kind with a colour picked from the kind's palette by `variant`.
  static engine::Template TemplateFor(Kind kind, int variant = 0);
  static std::string KindName(Kind kind);
  // Buses and the delivery van (our truck): the kinds a mission may keep off the streets.
  static bool IsLargeVehicle(Kind kind) { return kind == Kind::Bus || kind == Kind::Van; }

  // The kind of each entry of the traffic manager's template list, in order
  // (a few colours of each kind); a mission excludes kinds by these indices.
  static const std::vector<Kind>& TemplateKinds();
  // The template ids of the large vehicles, for a mission's exclusion list.
  static std::vector<int> LargeVehicleTemplateIds();

  // The spark burst of a traffic collision (a stopped particle system).
  static engine::GameObject* BuildSpark(engine::World& world);

  // Gives the traffic manager its scene data: the car templates, the four
  // layer masks, the spark effect, and the collision sounds with a source
  // for them (a child of the manager's object).
  static void Configure(TrafficLaneManager& traffic);

  // The low, wide getaway car of the suspect missions, in its own dark red.
  static engine::GameObject* BuildSuspectCar(engine::World& world);
};

}  // namespace content
