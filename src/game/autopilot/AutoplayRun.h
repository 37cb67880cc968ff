// AutoplayRun: what the --autoplay option adds to a run — the autopilot on
// the player's bike from the first level in play, and, in a mission run, the
// end of the run as soon as the mission's results screen is up, so the state
// report written at exit holds the result. A free ride is ended by the run's
// own budget (frames or seconds). A popup that pauses the game (the
// play-time prompts, a notice) is answered through its own button after a
// moment: "no" where there is a choice, so a free ride stays a free ride.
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
  void AnswerPopup();
  bool ended_ = false;
  float popupShownFor_ = 0.0f;  // real seconds the current popup has been up
};
