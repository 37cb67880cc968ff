#include "app/App.h"

#include <csignal>

#include "app/MainScene.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/DeviceServices.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowSystem.h"

namespace app {

namespace {
// Ctrl+C or a polite kill ends the run like closing the window: the loop
// stops after its frame and shutdown flushes the saves.
volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void OnStopSignal(int) { g_stopSignal = 1; }
}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {}

App::~App() = default;

bool App::Start() {
  if (options_.seed) engine::Random::Shared().Seed(*options_.seed);
  RegisterMainScene();
  if (!engine::World::IsSceneRegistered(options_.scene)) {
    error_ = "no scene named \"" + options_.scene + "\"";
    exitCode_ = 2;
    return false;
  }

  if (options_.headless && options_.dataDir.empty()) {
    preferences_ = engine::PreferenceStore::InMemory();
  } else {
    const std::string dir = options_.dataDir.empty() ? engine::PreferenceStore::DefaultDirectory() : options_.dataDir;
    engine::StoreResult opened;
    preferences_ = engine::PreferenceStore::Open(dir, &opened);
    if (!preferences_) {
      // The game still runs; nothing it saves this time will last.
      engine::Log::Error(opened.error + "; saves are kept in memory for this run");
      preferences_ = engine::PreferenceStore::InMemory();
    }
  }

  world_ = std::make_unique<engine::World>();
  input_ = world_->AddSystem(std::make_unique<engine::InputSystem>());
  if (options_.tiltDegrees) input_->SetTiltDegrees(*options_.tiltDegrees);

  engine::Window* window = nullptr;
  if (!options_.headless) {
    std::string why;
    std::unique_ptr<engine::Window> opened = engine::Window::Open(engine::WindowSettings{}, &why);
    if (!opened) {
      error_ = why + " (--headless runs without a window)";
      exitCode_ = 1;
      return false;
    }
    window = opened.get();
    world_->AddSystem(std::make_unique<engine::WindowSystem>(*world_, std::move(opened), input_));
  }
  world_->AddSystem(std::make_unique<engine::DeviceServices>(*world_, input_, window));

  g_stopSignal = 0;
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  engine::Log::Info(std::string("Starting \"") + options_.scene + "\"" + (options_.headless ? ", headless" : "") +
                    (options_.UsesVirtualClock()
                         ? ", virtual clock " + engine::FormatNumber(options_.VirtualFrameTime() * 1000.0, "F2") + " ms"
                         : "") +
                    (options_.seed ? ", seed " + std::to_string(*options_.seed) : ""));
  world_->BuildScene(options_.scene);
  started_ = lastFrame_ = std::chrono::steady_clock::now();
  return true;
}

bool App::Running() const {
  if (!world_ || world_->QuitRequested() || g_stopSignal) return false;
  if (options_.frames && framesRun_ >= *options_.frames) return false;
  if (options_.seconds && secondsRun_ + 1e-9 >= *options_.seconds) return false;
  return true;
}

void App::Frame() {
  double dt = 0.0;
  const auto now = std::chrono::steady_clock::now();
  if (options_.UsesVirtualClock()) {
    dt = options_.VirtualFrameTime();
    secondsRun_ += dt;
  } else {
    dt = std::chrono::duration<double>(now - lastFrame_).count();
    secondsRun_ = std::chrono::duration<double>(now - started_).count();
  }
  lastFrame_ = now;
  world_->Tick(dt);
  ++framesRun_;
  if (!options_.UsesVirtualClock())
    secondsRun_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

int App::Shutdown() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (!world_) return exitCode_;
  // The world has no quit notice of its own: tell every live component here.
  for (engine::GameObject* root : world_->Roots())
    for (engine::Component* c : root->GetComponentsInChildren<engine::Component>(false))
      if (c->IsActiveAndEnabled()) c->OnApplicationQuit();
  engine::Log::Info("Ran " + std::to_string(framesRun_) + " frames, " + engine::FormatNumber(secondsRun_, "F2") + " s");
  world_.reset();
  if (engine::StoreResult flushed = preferences_->Flush(); !flushed) engine::Log::Error(flushed.error);
  preferences_.reset();
  return exitCode_;
}

}  // namespace app
