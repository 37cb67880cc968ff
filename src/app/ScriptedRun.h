// The scripted-run pieces of the program: entering a level after start-up
// (--free-ride, --mission), playing a timed input script (--input-script)
// and writing the state report when the run ends (--state-json).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "engine/core/Component.h"
#include "engine/core/EngineSystem.h"

namespace engine {
class InputSystem;
class World;
}  // namespace engine

namespace app {

// Enters a level in its first frame, after every start step, as the level's
// button would (the saved bike, no control selection).
class ScriptedStart : public engine::Component {
 public:
  std::optional<int> freeRideMap;
  std::optional<std::pair<int, int>> mission;  // mode, mission
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  bool done_ = false;
};

// Feeds the script's events to the input system when their time comes, just
// before the input system reads the frame's input.
class InputScriptPlayer : public engine::EngineSystem {
 public:
  InputScriptPlayer(engine::InputSystem& input, std::vector<InputScriptEvent> events)
      : input_(input), events_(std::move(events)) {}
  void BeginFrame(engine::World& world) override;
  int Order() const override { return -1010; }
  size_t EventsPlayed() const { return next_; }

 private:
  struct Release {
    double time;
    engine::KeyCode key;
  };
  void Play(engine::World& world, const InputScriptEvent& e);
  engine::InputSystem& input_;
  std::vector<InputScriptEvent> events_;
  std::vector<Release> releases_;
  size_t next_ = 0;
};

// The game's state as one JSON object (see the README for its fields).
std::string StateReportJson(engine::World& world);
// Writes it to `path`; false (and a log line) when the file cannot be written.
bool WriteStateReport(engine::World& world, const std::string& path);

}  // namespace app
