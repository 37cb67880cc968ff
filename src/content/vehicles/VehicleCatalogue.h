// VehicleCatalogue: the player's vehicles as scene data — six police bikes,
// one on each bike model, and the police car. Each bike has its name, paint,
// a fun fact for the selection screen, rating bars, its handling numbers,
// siren light timings and the pitch character of its engine. Build() makes
// every vehicle (inactive, at the origin) and fills the vehicle manager's
// list; BuildBike() makes one ridable bike on its own, for test rides.
#pragma once

#include <string>
#include <vector>

#include "content/models/PoliceBikeModels.h"
#include "engine/core/World.h"

class VehicleManager;
struct VehicleData;

namespace content {

// The numbers that make one bike ride the way it does.
struct BikeTuning {
  float mass = 260;         // kg, bike and rider
  float drag = 0.0f;        // body drag (air), 1/s
  float wheelMass = 12;     // kg per wheel
  float bikePower = 120;    // N·m at the engine
  float shiftPower = 150;   // with the boost
  float brakePower = 8000;  // N·m per wheel
  std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};
  float shiftUpRpm = 4000, shiftDownRpm = 1500, idleRpm = 700;
  float maxSteerAngle = 30, maxTurn = 1.5f;
  float maxWheelie = 24, speedWheelie = 30, slipBrake = 3;
  float stiffness = 2;
  float limitForwardSpeed = 220;
  float limitBackwardSpeed = 8;  // mph: a shuffle back out of a dead end, not a getaway
  float tractionSlip = 0.4f;
  float steerGrip = 0.8f;
  float slideAngle = 35;  // degrees: the deepest power slide
  engine::Vec3 centreOfMass{0, -0.2f, -0.15f};
  float springs = 3500, dampers = 4000, travel = 0.2f;
};

struct SirenTiming {
  float start, end, wait;  // seconds dark, lit, dark
};

struct BikeEntry {
  const char* name;
  const char* skin;
  const char* funFact;
  int speedBars, accelerationBars, handlingBars;  // out of kRatingBars
  PoliceBikeModels::Style style;
  BikeTuning tuning;
  SirenTiming red, blue;
  float enginePitch;  // the engine loops' pitch scale
};

class VehicleCatalogue {
 public:
  static constexpr int kRatingBars = 10;
  static const std::vector<BikeEntry>& Bikes();
  static int BikeCount() { return static_cast<int>(Bikes().size()); }
  // A rating as the selection screen shows it: filled bars, then empty ones.
  static std::string RatingBars(int filled);

  // One ridable bike of the catalogue, active, at `position` facing +Z.
  // `tuning` replaces the entry's numbers (for tuning runs).
  static BikeRig BuildBike(engine::World& world, int index, const engine::Vec3& position = {},
                           const BikeTuning* tuning = nullptr);
  // Every vehicle of the catalogue (bikes, then the police car), inactive,
  // entered into `manager.Vehicles` in that order.
  static void Build(engine::World& world, VehicleManager& manager);
  static VehicleData EntryFor(const BikeEntry& bike, const BikeRig& rig);
  // The police car on the wheeled-vehicle kit, active, at `position` facing +Z.
  static VehicleData BuildPoliceCar(engine::World& world, const engine::Vec3& position = {});
};

}  // namespace content
