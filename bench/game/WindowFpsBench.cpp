// Frames per second of the whole game in a window: app::App as the program
// runs it (main scene, both cities, the sound bank, the traffic fill), free
// ride on Map1 with the autopilot riding, drawn by whatever OpenGL the
// display offers (Mesa's software renderer on a machine without a GPU).
// Run it on a display of the size to measure:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/game/bench_window_fps
// and on two cores with `taskset -c 0,1` in front.
//
// The game clock is virtual (1/60 s a frame, seeded), so every run rides
// the same route whatever the speed. Two cases: "uncapped" turns the frame
// pacing off and measures what the machine can draw; "paced" keeps the
// frame-rate cap the game sets for the graphics tier. Per frame: the wall
// time of the frame with the device finished, and the main thread's CPU
// time (the game, plus the software renderer's vertex work and binning,
// which run on the calling thread) and that of all threads (the pixels are
// shaded on the rasteriser's own threads): CPU times hold still when other
// programs load the machine, wall times do not. SR_BENCH_FRAMES sets the frames
// measured (default 1200), SR_BENCH_SCREENSHOT=FILE.png saves the last one,
// SR_BENCH_RENDER_SCALE=S draws the scene at S (as --render-scale; 0 is
// automatic, the game's own choice in a window and the default here),
// SR_BENCH_GRAPHICS_TIER=N runs at that tier (as --graphics-tier: the
// lowest, 0, caps the game at 45 frames a second, the others at 60).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/core/SystemOrder.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "game/ScreenManager.h"

namespace {

using bench_clock::Clock;
using bench_clock::Ms;
using bench_clock::ProcessCpuMs;
using bench_clock::Quantile;
using bench_clock::ThreadCpuMs;

double Mean(const std::vector<double>& v) {
  return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

long FramesToMeasure() {
  const char* v = std::getenv("SR_BENCH_FRAMES");
  const long n = v ? std::atol(v) : 0;
  return n > 0 ? n : 1200;
}

void WindowFreeRide(benchmark::State& state, bool uncapped) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"");
    return;
  }
  // No sound card on a bench machine: mix into nothing rather than fail.
  setenv("ALSOFT_DRIVERS", "null", 0);
  engine::Log::SetEchoToStderr(false);
  app::AppOptions options;
  options.seed = 1234;
  options.frameTime = 1.0 / 60.0;
  options.freeRide = 1;
  options.autoplay = true;
  if (const char* tier = std::getenv("SR_BENCH_GRAPHICS_TIER")) options.graphicsTier = std::atoi(tier);
  if (const char* scale = std::getenv("SR_BENCH_RENDER_SCALE")) options.renderScale = static_cast<float>(std::atof(scale));
  auto game = std::make_unique<app::App>(options);
  if (!game->Start()) {
    state.SkipWithError(game->Error().c_str());
    return;
  }
  engine::World& world = game->world();
  engine::RenderSystem* render = world.GetSystem<engine::RenderSystem>();
  // The scripted start enters free ride once the cities are in; then two
  // seconds of riding so the traffic has filled around the bike.
  long frames = 0;
  while (!(ScreenManager::Instance && ScreenManager::Instance->IsScreenTopmost(ScreenType::Ingame)) && frames < 3000) {
    game->Frame();
    ++frames;
  }
  for (int i = 0; i < 120; ++i) game->Frame();
  const int cap = world.time().targetFrameRate;
  if (uncapped) world.time().targetFrameRate = 0;
  if (render) render->WaitForDevice();

  std::vector<double> wall, cpu, all, ui, submit, present, pacing, rest;
  engine::World::FrameTiming timing;
  world.SetFrameTiming(&timing);
  double draws = 0, triangles = 0, pixels = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto f = Clock::now();
    const double c0 = ThreadCpuMs(), p0 = ProcessCpuMs();
    game->Frame();
    if (render) render->WaitForDevice();
    cpu.push_back(ThreadCpuMs() - c0);
    all.push_back(ProcessCpuMs() - p0);
    // Where the wall time went: the UI's lists, the renderer's submission
    // (culling, batching, and the driver's vertex work), the window's
    // present (the device finishing the frame, the copy to the screen), the
    // frame pacing's sleep, and the rest (the game itself).
    wall.push_back(Ms(f, Clock::now()));
    double u = 0, r = 0, w = 0, sleep = 0;
    for (const auto& st : timing.systems) {
      const double t = st.beginFrame + st.fixedStep + st.animate + st.render + st.endFrame;
      if (st.system->Order() == engine::system_order::kUi) u += t;
      if (st.system->Order() == engine::system_order::kRender) r += t;
      if (st.system->Order() == engine::system_order::kWindow) {
        w += st.render;
        sleep += st.endFrame;
      }
    }
    ui.push_back(u);
    submit.push_back(r);
    present.push_back(w);
    pacing.push_back(sleep);
    rest.push_back(std::max(0.0, wall.back() - u - r - w - sleep));
    state.SetIterationTime(wall.back() / 1000.0);
    if (render) {
      draws += render->stats().drawCalls;
      triangles += static_cast<double>(render->stats().triangles);
      pixels += static_cast<double>(render->stats().sceneWidth) * render->stats().sceneHeight;
    }
  }
  world.SetFrameTiming(nullptr);
  const double seconds = Ms(start, Clock::now()) / 1000.0;
  const double n = static_cast<double>(std::max<size_t>(wall.size(), 1));
  const double fps = static_cast<double>(wall.size()) / std::max(seconds, 1e-9);
  std::printf("\n%s, %dx%d, %s, %s\n", uncapped ? "uncapped" : "paced as the game", render ? render->FramebufferWidth() : 0,
              render ? render->FramebufferHeight() : 0, render ? render->RendererString().c_str() : "no renderer",
              cap > 0 ? ("game cap " + std::to_string(cap) + " fps").c_str() : "no cap");
  std::printf("  %.1f fps over %zu frames; frame ms mean %.2f, p50 %.2f, p95 %.2f, p99 %.2f, max %.2f\n", fps,
              wall.size(), Mean(wall), Quantile(wall, 0.5), Quantile(wall, 0.95), Quantile(wall, 0.99),
              wall.empty() ? 0.0 : *std::max_element(wall.begin(), wall.end()));
  std::printf("  CPU ms per frame: main thread mean %.2f, p99 %.2f; all threads mean %.2f\n", Mean(cpu),
              Quantile(cpu, 0.99), Mean(all));
  std::printf("  wall ms per frame: UI %.2f, render submission %.2f, present %.2f, pacing %.2f, the rest %.2f\n",
              Mean(ui), Mean(submit), Mean(present), Mean(pacing), Mean(rest));
  std::printf("  per frame %.0f draw calls, %.0f triangles, 3D scene %.0fx%.0f px (render scale %.2f)\n", draws / n, triangles / n,
              render ? render->stats().sceneWidth * 1.0 : 0.0, render ? render->stats().sceneHeight * 1.0 : 0.0,
              render ? render->stats().renderScale : 0.0);
  std::fflush(stdout);
  state.counters["fps"] = fps;
  state.counters["frame_ms_p99"] = Quantile(wall, 0.99);
  state.counters["cpu_ms"] = Mean(cpu);
  state.counters["all_cpu_ms"] = Mean(all);
  state.counters["draws"] = draws / n;
  state.counters["triangles"] = triangles / n;
  state.counters["scene_px"] = pixels / n;
  if (const char* shot = std::getenv("SR_BENCH_SCREENSHOT"); shot && render && uncapped) {
    render->SetKeepLastFrame(true);
    game->Frame();
    render->SaveLastFrame(shot);
  }
  game->Shutdown();
}

void BM_WindowFreeRideMap1Uncapped(benchmark::State& state) { WindowFreeRide(state, true); }
void BM_WindowFreeRideMap1Paced(benchmark::State& state) { WindowFreeRide(state, false); }
BENCHMARK(BM_WindowFreeRideMap1Uncapped)->Iterations(FramesToMeasure())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFreeRideMap1Paced)->Iterations(FramesToMeasure())->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
