// The game flow's costs on the real main scene, headless: the frames and the
// time a screen switch takes (the queue spends one frame per step and per
// screen it switches off), the HUD's per-frame update in free ride (the
// speed and siren labels and a fading in-game message), and the longest
// frame while both cities are built at start-up (the loading must not freeze
// the bike selection: the budget is 50 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "content/main/MainScene.h"
#include "content/maps/MapScenes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/DeviceServices.h"
#include "engine/platform/PreferenceStore.h"
#include "game/GameManager.h"
#include "game/IngameLabelManager.h"
#include "game/IngameMessageManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "world/GameLayers.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The main scene in a world of its own; `fullMaps` builds the cities with
// their geometry (as the game does), otherwise only their lane networks.
std::unique_ptr<engine::World> MakeGame(bool fullMaps) {
  engine::Log::SetEchoToStderr(false);
  world::GameLayers::NameAll();
  content::RegisterMainScene();
  if (fullMaps) {
    content::MapScenes::Register();
  } else {
    engine::World::RegisterScene("Map0", [](engine::World& w) { content::MapScenes::Build(w, 0, false); });
    engine::World::RegisterScene("Map1", [](engine::World& w) { content::MapScenes::Build(w, 1, false); });
  }
  content::MapLoadingOptions maps;
  maps.withGeometry = fullMaps;
  content::SetMapLoading(maps);
  auto world = std::make_unique<engine::World>();
  engine::PreferenceStore::Install(*world, {});
  auto* input = &engine::InputSystem::Install(*world);
  world->AddSystem(std::make_unique<engine::DeviceServices>(*world, input, nullptr));
  engine::PhysicsSystem::Install(*world);
  engine::AudioOptions audio;
  audio.backend = engine::AudioBackendKind::Null;
  engine::AudioSystem::Install(*world, audio);
  world->BuildScene(content::kMainSceneName);
  return world;
}

void RunUntil(engine::World& world, const std::function<bool()>& done, int maxFrames = 2000) {
  for (int i = 0; i < maxFrames && !done(); ++i) world.Tick(kFrame);
}

void BM_ScreenSwitch(benchmark::State& state) {
  auto world = MakeGame(false);
  ScreenManager& screens = *ScreenManager::Instance;
  RunUntil(*world, [&] { return GameManager::Instance->IsMapsReady && !screens.isProcessingScreens; });
  const ScreenType pair[2] = {ScreenType::LevelSelect, ScreenType::Options};
  long frames = 0, switches = 0;
  for (auto _ : state) {
    screens.SetScreen(pair[switches % 2], true, true);
    do {
      world->Tick(kFrame);
      ++frames;
    } while (screens.isProcessingScreens);
    ++switches;
  }
  state.counters["frames_per_switch"] = static_cast<double>(frames) / static_cast<double>(switches);
}
BENCHMARK(BM_ScreenSwitch)->Unit(benchmark::kMillisecond);

// One HUD update in free ride: both labels written, a message fading.
void BM_HudUpdate(benchmark::State& state) {
  auto world = MakeGame(false);
  RunUntil(*world, [&] { return GameManager::Instance->IsMapsReady; });
  MissionManager::Instance->IsActiveFreeplay = true;
  IngameLabelManager& labels = *IngameLabelManager::Instance;
  labels.SirenLabelManualUpdate = false;
  IngameMessageManager& messages = *IngameMessageManager::Instance;
  for (auto _ : state) {
    if (!messages.IsMessageVisible) messages.ShowMessage("[b]Camera:[/b] Third person", 1.0f, 0.2f, false);
    labels.UpdateLabel(IngameLabelManager::LabelType::Speed, "[b]Speed:[/b] 42 mph");
    labels.Update();
    messages.Update();
  }
}
BENCHMARK(BM_HudUpdate);

// The start-up with both real cities: the longest single frame until the
// maps are ready (the bike selection stays responsive below 50 ms).
void BM_StartupLongestFrame(benchmark::State& state) {
  for (auto _ : state) {
    auto world = MakeGame(true);
    double longest = 0, total = 0;
    long frames = 0;
    // Paced at 60 frames a second, as the game runs: the generation runs beside the frames.
    while (!GameManager::Instance->IsMapsReady && frames < 1200) {
      const auto t0 = std::chrono::steady_clock::now();
      world->Tick(kFrame);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
      longest = std::max(longest, ms);
      if (getenv("SR_BENCH_FRAMES")) fprintf(stderr, "frame %ld: %.1f ms\n", frames, ms);
      total += ms;
      ++frames;
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["loading_frames"] = static_cast<double>(frames);
    state.counters["loading_ms"] = total;
  }
}
BENCHMARK(BM_StartupLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
