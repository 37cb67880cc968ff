// App: one run of the game, from the command line's options to the exit code.
// Start() sets up the world and its systems: the preference store first (in
// --data-dir or the user's data folder; a headless run without --data-dir
// keeps it in memory, so tests never touch the user's saves), input; the window and
// its events unless headless; device services) and builds the chosen scene. Each Frame()
// advances the clock (virtual: a fixed step; real: the wall time since the
// last frame) and runs one world frame. Running() turns false when the game
// asks to quit or the --frames / --seconds budget is spent.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/AppOptions.h"

namespace engine {
class World;
class InputSystem;
class DeviceServices;
class PreferenceStore;
class RenderSystem;
class OffscreenContext;
class Window;
}  // namespace engine

namespace app {

struct InputScriptParse;

class App {
 public:
  explicit App(AppOptions options);
  ~App();

  // False when the run cannot start; Error() says why, ExitCode() is 1 (no
  // window) or 2 (a bad option value found only now, like an unknown scene).
  bool Start();
  bool Running() const;
  void Frame();
  // Tells components the program ends, tears the world down; returns the exit code.
  int Shutdown();

  const std::string& Error() const { return error_; }
  int ExitCode() const { return exitCode_; }
  engine::World& world() { return *world_; }
  engine::PreferenceStore& preferences() { return *preferences_; }
  long FramesRun() const { return framesRun_; }
  double SecondsRun() const { return secondsRun_; }

 private:
  static constexpr int kHeadlessWidth = 1280;
  static constexpr int kHeadlessHeight = 720;
  void RegisterScenes();
  void InstallRenderer(engine::Window* window);
  void InstallSound();
  // Saves the last frame to --screenshot; false (logged once) when it could not be written.
  bool WriteScreenshot();
  std::string DataDirectory() const;
  bool StartScriptedRun(InputScriptParse script);
  void ReleaseHeldLog(bool print);
  std::optional<size_t> heldLogFrom_;  // log lines from here on are held back (see Start)

  AppOptions options_;
  std::unique_ptr<engine::OffscreenContext> offscreen_;  // outlives the world
  engine::RenderSystem* renderer_ = nullptr;
  bool finishedEarly_ = false;  // --validate-maps, --sound-check: no frame loop
  std::unique_ptr<engine::World> world_;
  engine::PreferenceStore* preferences_ = nullptr;  // a system of the world
  engine::InputSystem* input_ = nullptr;
  std::string error_;
  int exitCode_ = 0;
  long framesRun_ = 0;
  double secondsRun_ = 0.0;
  std::chrono::steady_clock::time_point lastFrame_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace app
