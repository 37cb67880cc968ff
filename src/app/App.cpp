#include "app/App.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "app/FrameRateDemo.h"
#include "app/InputScript.h"
#include "app/ScriptedRun.h"
#include "content/main/MainScene.h"
#include "content/map_viewer/MapViewer.h"
#include "content/vehicles/RideScene.h"
#include "content/maps/MapScenes.h"
#include "content/maps/MapValidator.h"
#include "content/render_test/RenderTestScene.h"
#include "content/sounds/SoundBank.h"
#include "content/sounds/SoundCheck.h"
#include "content/ui_gallery/UiGalleryScene.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/autopilot/AutoplayRun.h"
#include "engine/platform/DeviceServices.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowSystem.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "missions/MissionManager.h"
#include "world/GameLayers.h"

namespace app {

namespace {
// Ctrl+C or a polite kill ends the run like closing the window: the loop
// stops after its frame and shutdown flushes the saves.
volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void OnStopSignal(int) { g_stopSignal = 1; }
}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {}

App::~App() = default;

void App::RegisterScenes() {
  world::GameLayers::NameAll();
  content::RegisterMainScene();
  RegisterFrameRateDemo();
  content::MapScenes::Register();
  content::MapViewer::Register();
  content::RideScene::Register();
  content::RenderTestScene::Register();
  content::UiGalleryScene::Register();
}

bool App::Start() {
  if (options_.seed) engine::Random::Shared().Seed(*options_.seed);
  RegisterScenes();
  if (options_.validateMaps) {
    // A check, not a run: prints the counts and faults, and its result is the exit code.
    exitCode_ = content::MapValidator::ValidateAllMaps();
    finishedEarly_ = true;
    return true;
  }
  if (!engine::World::IsSceneRegistered(options_.scene)) {
    error_ = "no scene named \"" + options_.scene + "\"";
    exitCode_ = 2;
    return false;
  }

  // The input script is read in full before anything runs: a bad line ends the run here.
  InputScriptParse script;
  if (!options_.inputScript.empty()) {
    script = LoadInputScript(options_.inputScript);
    if (!script.ok()) {
      error_ = script.error;
      exitCode_ = 2;
      return false;
    }
  }

  // A --mission that names no mission is known only once the scene (and its
  // catalogue) is built; the start-up lines are held back until then, so a bad
  // value is the run's one line.
  if (options_.mission) {
    heldLogFrom_ = engine::Log::Recent().size();
    engine::Log::SetEchoToStderr(false);
  }

  world_ = std::make_unique<engine::World>();
  // The preference store first: it is torn down last, after every system that
  // may still save at shutdown.
  engine::PreferenceStoreOptions store;
  if (!options_.headless || !options_.dataDir.empty()) store.directory = DataDirectory();
  preferences_ = &engine::PreferenceStore::Install(*world_, store);

  // Navigation meshes are baked once into the data folder; a run that keeps
  // its store in memory bakes them once per run into memory instead of
  // touching the disk.
  content::MapScenes::SetCacheDirectory(preferences_->Path().empty() ? std::string() : DataDirectory() + "/maps");
  if (options_.map) content::MapViewer::SetMap(*options_.map);
  if (options_.map) content::RideScene::SetMap(*options_.map);

  // A headless run that must still draw (a screenshot) gets a context without a window.
  if (options_.headless && !options_.screenshot.empty()) {
    offscreen_ = engine::OffscreenContext::Create(kHeadlessWidth, kHeadlessHeight);
    if (!offscreen_) engine::Log::Error("no OpenGL context without a display; the screenshot will not be written");
  }

  input_ = &engine::InputSystem::Install(*world_);
  if (options_.tiltDegrees) input_->SetTiltDegrees(*options_.tiltDegrees);

  engine::Window* window = nullptr;
  if (!options_.headless) {
    std::string why;
    std::unique_ptr<engine::Window> opened = engine::Window::Open(engine::WindowSettings{}, &why);
    if (!opened) {
      error_ = why + " (--headless runs without a window)";
      exitCode_ = 1;
      ReleaseHeldLog(true);
      return false;
    }
    window = opened.get();
    world_->AddSystem(std::make_unique<engine::WindowSystem>(*world_, std::move(opened), input_));
  }
  world_->AddSystem(std::make_unique<engine::DeviceServices>(*world_, input_, window));
  engine::PhysicsSystem::Install(*world_);
  engine::NavigationSystem::Install(*world_);
  engine::AnimationSystem::Install(*world_);
  InstallRenderer(window);
  InstallSound();

  if (options_.soundCheck) {
    ReleaseHeldLog(true);
    exitCode_ = content::RunSoundCheck(*world_, std::cout);
    finishedEarly_ = true;
    return true;
  }

  g_stopSignal = 0;
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  engine::Log::Info(std::string("Starting \"") + options_.scene + "\"" + (options_.headless ? ", headless" : "") +
                    (options_.UsesVirtualClock()
                         ? ", virtual clock " + engine::FormatNumber(options_.VirtualFrameTime() * 1000.0, "F2") + " ms"
                         : "") +
                    (options_.seed ? ", seed " + std::to_string(*options_.seed) : ""));
  content::MapLoadingOptions maps;
  maps.deterministic = options_.UsesVirtualClock();
  content::SetMapLoading(maps);
  world_->BuildScene(options_.scene);
  if (!StartScriptedRun(std::move(script))) return false;
  started_ = lastFrame_ = std::chrono::steady_clock::now();
  return true;
}

void App::InstallRenderer(engine::Window* window) {
  const bool draws = window != nullptr || offscreen_ != nullptr;
  renderer_ = &engine::RenderSystem::Install(
      *world_, {.backend = draws ? engine::RenderBackendKind::OpenGL : engine::RenderBackendKind::Null,
                .framebufferWidth = kHeadlessWidth,
                .framebufferHeight = kHeadlessHeight});
  if (window) {
    renderer_->SetFramebufferSizeSource([window](int& w, int& h) {
      const auto size = window->DrawableSize();
      w = size.width;
      h = size.height;
    });
    // The renderer clears with the camera's sky; a second clear would only cost time.
    world_->GetSystem<engine::WindowSystem>()->SetClearEachFrame(false);
  }
  if (options_.graphicsTier) renderer_->SetGraphicsTier(*options_.graphicsTier);
  // A window adapts the scene's resolution to the device; offscreen frames
  // (screenshots for checks) are drawn at full size unless told otherwise.
  if (options_.renderScale) renderer_->SetRenderScale(*options_.renderScale);
  else if (window) renderer_->SetRenderScale(0.0f);
  if (!options_.screenshot.empty()) renderer_->SetKeepLastFrame(true);
}

void App::InstallSound() {
  if (!options_.audioCapture.empty()) {
    engine::AudioSystem::Install(*world_, engine::AudioSystem::CaptureTo(options_.audioCapture));
  } else {
    engine::AudioOptions audio;
    audio.backend = options_.headless ? engine::AudioBackendKind::Null : engine::AudioBackendKind::Device;
    engine::AudioSystem::Install(*world_, audio);
  }
  // Every sound is made once, here, so no frame of play ever waits for one.
  content::SoundBank::Shared().MakeAll();
}

void App::ReleaseHeldLog(bool print) {
  if (!heldLogFrom_) return;
  engine::Log::SetEchoToStderr(true);
  if (print) {
    const std::vector<engine::LogEntry> recent = engine::Log::Recent();
    for (size_t i = std::min(*heldLogFrom_, recent.size()); i < recent.size(); ++i)
      std::fprintf(stderr, "%s: %s\n",
                   recent[i].level == engine::LogLevel::Info      ? "info"
                   : recent[i].level == engine::LogLevel::Warning ? "warning"
                                                                  : "error",
                   recent[i].text.c_str());
  }
  heldLogFrom_.reset();
}

bool App::StartScriptedRun(InputScriptParse script) {
  if (options_.mission) {
    // Missions are addressed as the game does: indexes into the catalogue.
    const auto [mode, mission] = *options_.mission;
    const MissionManager* missions = MissionManager::Instance;
    const int modes = missions ? static_cast<int>(missions->Modes.size()) : 0;
    const int inMode = mode < modes ? static_cast<int>(missions->Modes[mode].Missions.size()) : 0;
    if (mode >= modes || mission >= inMode) {
      error_ = "--mission " + std::to_string(mode) + "." + std::to_string(mission) + ": there is no such mission (" +
               (mode >= modes ? std::to_string(modes) + " modes" : "mode " + std::to_string(mode) + " has " +
                                                                       std::to_string(inMode) + " missions") +
               ")";
      exitCode_ = 2;
      ReleaseHeldLog(false);
      return false;
    }
    ReleaseHeldLog(true);
  }
  if (options_.freeRide || options_.mission) {
    auto* start = world_->CreateObject("ScriptedStart")->AddComponent<ScriptedStart>();
    start->freeRideMap = options_.freeRide;
    start->mission = options_.mission;
  }
  if (!script.events.empty()) {
    world_->AddSystem(std::make_unique<InputScriptPlayer>(*input_, std::move(script.events)));
    engine::Log::Info("Input script " + options_.inputScript + " loaded");
  }
  if (options_.autoplay) {
    // A mission run ends at its results screen; a free ride at its budget.
    AutoplayRun::Start(*world_, options_.mission.has_value());
    engine::Log::Info("--autoplay: the autopilot takes the bike once it is built");
  }
  return true;
}

bool App::WriteScreenshot() {
  // Without a context there was nothing to draw (logged at start).
  if (!renderer_ || (options_.headless && !offscreen_)) return false;
  // The renderer checks every write (a full disk included) and says why.
  if (!renderer_->SaveLastFrame(options_.screenshot)) return false;
  engine::Log::Info("Screenshot written to " + options_.screenshot);
  return true;
}

std::string App::DataDirectory() const {
  return options_.dataDir.empty() ? engine::PreferenceStore::DefaultDirectory() : options_.dataDir;
}

bool App::Running() const {
  if (finishedEarly_) return false;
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
  if (!options_.stateJson.empty() && !finishedEarly_) {
    if (!WriteStateReport(*world_, options_.stateJson) && exitCode_ == 0) exitCode_ = 1;
  }
  world_->SendApplicationQuit();
  // A run whose output could not be written failed, whatever else went well;
  // each fault was logged once where it happened.
  if (!options_.screenshot.empty() && !finishedEarly_ && !WriteScreenshot() && exitCode_ == 0) exitCode_ = 1;
  if (auto* audio = world_->GetSystem<engine::AudioSystem>()) {
    audio->FlushCapture();
    if (audio->CaptureFailed() && exitCode_ == 0) exitCode_ = 1;
  }
  engine::Log::Info("Ran " + std::to_string(framesRun_) + " frames, " + engine::FormatNumber(secondsRun_, "F2") + " s");
  preferences_ = nullptr;  // every write is already committed; the world closes the store
  world_.reset();
  renderer_ = nullptr;
  offscreen_.reset();  // after the world: the renderer's objects live in this context
  return exitCode_;
}

}  // namespace app
