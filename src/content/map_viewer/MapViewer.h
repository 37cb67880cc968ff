// MapViewer: the "map-viewer" scene — one city with its lane network drawn as
// coloured lines (see LaneLines) and a free camera over it. The camera flies
// with FlyInput (forward/right/up in -1..1, turn and pitch in degrees per
// second, boost), which the program feeds from the keyboard and mouse; with
// no input it slowly tours the city from above.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace content {

class FreeCamera : public engine::Component {
 public:
  struct FlyInput {
    float forward = 0, right = 0, up = 0;  // -1..1
    float yaw = 0, pitch = 0;              // degrees per second
    bool boost = false;
  };
  FlyInput input;
  float speed = 60.0f;       // metres per second, 8x with boost
  float yawDegrees = 0.0f;
  float pitchDegrees = 55.0f;
  bool tourWhenIdle = true;

  void Start() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  float idleSeconds_ = 0.0f;
};

// Flies a FreeCamera from the keyboard: W/S forward and back, A/D sideways,
// E/Q up and down, the arrow keys turn and pitch, Shift goes faster.
class FreeCameraKeys : public engine::Component {
 public:
  void Update() override;
  unsigned Phases() const override { return kUpdate; }
};

class MapViewer {
 public:
  // Registers the "map-viewer" scene; it shows the map chosen here (0 or 1).
  static void Register();
  static void SetMap(int mapId);
  static int Map();
  // Builds the viewer for `mapId` into the world: the map, its lane lines, a
  // camera and a sun. Returns the camera object.
  static engine::GameObject* Build(engine::World& world, int mapId);
};

}  // namespace content
