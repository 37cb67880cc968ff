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

class BikeControl;
class SirenHandler;
namespace engine {
class RigidBody;
class Transform;
}  // namespace engine

namespace content {

// A police bike made ridable: the model with its moving parts on pivots
// ("MainBody" pitches for wheelies about the back axle and carries the rider;
// "BikeSteer" turns fork, bars, lamp and front wheel about the steering head;
// "AxleFront" and "AxleBack" ride the suspension), a rigid body whose
// collider is tagged "Player", a "CrashTrigger" around the body, the nine
// sound sources, brake smoke, ground dust and boost flames, the camera mounts
// and a BikeControl and SirenHandler wired to all of it. Build it inside a
// World::Batch and set the per-bike numbers before the batch ends: the
// bike sets itself up from them when it wakes.
struct BikeRig {
  engine::GameObject* root = nullptr;
  engine::RigidBody* body = nullptr;
  BikeControl* control = nullptr;
  SirenHandler* siren = nullptr;
  engine::Transform* camera3rdPerson = nullptr;
  engine::Transform* camera1stPersonBike = nullptr;
  engine::Transform* camera1stPersonPlayer = nullptr;
};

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
  // The ridable police bike of this style (see BikeRig).
  static BikeRig BuildRig(engine::World& world, Style style);
  // Wheel radius and wheelbase of a style's model, metres.
  static float WheelRadius(Style style);
  static float Wheelbase(Style style);
};

}  // namespace content
