// RideScene: the "ride" scene — one city, the whole vehicle catalogue under
// a vehicle manager (every bike with its rider), the skid marks, and a chase
// camera, to ride the bikes by hand before the game's own screens and levels
// carry them. It has no input manager: the bikes read the engine's axes.
//   scripts/play --scene ride [--map 1]
// Arrows or W/A/S/D ride (S brakes, then reverses), Space pulls a wheelie,
// Shift is the handbrake, Q cycles the siren, 1-7 change vehicle, R stands
// the vehicle back up on the road (and repairs the car). The speedometer and
// the distance counter are the vehicle manager's own labels.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace content {

// Follows the vehicle manager's active vehicle from behind and above.
class ChaseCamera : public engine::Component {
 public:
  float Distance = 5.5f, Height = 2.0f;
  void LateUpdate() override;
  unsigned Phases() const override { return kLateUpdate; }

 private:
  engine::Vec3 lastTarget_;
  bool placed_ = false;
};

// The scene's keys: vehicle choice, siren, reset.
class RideKeys : public engine::Component {
 public:
  void Update() override;
  unsigned Phases() const override { return kUpdate; }
};

class RideScene {
 public:
  static void Register();
  static void SetMap(int mapId);
  static void Build(engine::World& world, int mapId);
};

}  // namespace content
