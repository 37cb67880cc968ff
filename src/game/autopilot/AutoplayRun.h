// AutoplayRun: what the --autoplay option adds to a run — the autopilot on
// the player's bike from the first level in play, and, in a mission run, the
// end of the run as soon as the mission's results screen is up, so the state
// report written at exit holds the result. A free ride is ended by the run's
// own budget (frames or seconds).
#pragma once

#include "engine/core/Component.h"

namespace engine {
class World;
}
class Autopilot;

class AutoplayRun : public engine::Component {
 public:
  // Adds the object that carries the run and its autopilot.
  static AutoplayRun& Start(engine::World& world, bool endAtResults);

  bool EndAtResults = true;
  Autopilot* Pilot = nullptr;

  void Awake() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  bool ended_ = false;
};
