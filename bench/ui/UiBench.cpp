// What the UI costs per frame without a renderer: anchors, text layout and
// building the overlay, for the gallery and for a crowded screen; and a tap.
#include <benchmark/benchmark.h>

#include <string>

#include "content/ui_gallery/UiGalleryScene.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"

using namespace engine;

static void BM_GalleryFrame(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  content::UiGalleryScene::Register();
  world.BuildScene(content::UiGalleryScene::kName);
  world.Tick(1 / 60.0);
  for (auto _ : state) world.Tick(1 / 60.0);
  state.counters["quads"] = static_cast<double>(world.FindObjectOfType<UiRoot>()->LastOverlay().vertices.size() / 4);
}
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMicrosecond);

// N sliced sprites, each with a label whose text changes every frame (a
// worst case: every label is laid out again).
static void BM_CrowdedScreen(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  UiRoot* root = world.CreateObject("UI Root")->AddComponent<UiRoot>();
  std::vector<Label*> labels;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    Sprite* s =
        world.CreateObject("Button" + id, &root->transform())->AddComponent<Sprite>("button", SpriteType::Sliced);
    s->SetSize(120, 40);
    s->transform().SetLocalPosition({-600.0f + (i % 10) * 125.0f, -340.0f + (i / 10) * 45.0f, 0});
    s->SetScreenAnchor(UiSide::Left, 0.0f, 20.0f + (i % 10) * 125.0f);
    Label* l = world.CreateObject("Label" + id, &s->transform())->AddComponent<Label>("x", 20.0f);
    l->SetSize(110, 30);
    labels.push_back(l);
  }
  world.Tick(1 / 60.0);
  long frame = 0;
  for (auto _ : state) {
    ++frame;
    for (Label* l : labels) l->SetText("[b]" + std::to_string(frame % 1000) + "[/b] mph :speed:");
    world.Tick(1 / 60.0);
  }
}
BENCHMARK(BM_CrowdedScreen)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// A tap on a screen of N buttons inside faded panels: the hit test walks
// the widgets top down, checking each one's final alpha.
static void BM_TapOnCrowdedScreen(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  UiRoot* root = world.CreateObject("UI Root")->AddComponent<UiRoot>();
  const int n = static_cast<int>(state.range(0));
  GameObject* screen = world.CreateObject("Screen", &root->transform());
  for (int i = 0; i < n; ++i) {
    Sprite* s = world.CreateObject("Button" + std::to_string(i), &screen->transform())
                    ->AddComponent<Sprite>("button", SpriteType::Sliced);
    s->SetSize(120, 40);
    s->interactive = true;
    s->transform().SetLocalPosition({-600.0f + (i % 10) * 125.0f, -340.0f + (i / 10 % 16) * 45.0f, 0});
  }
  world.Tick(1 / 60.0);
  const Vec2 miss{1279, 719};  // nothing there: every widget is tested
  for (auto _ : state) {
    root->HandlePointer(0, miss, PointerPhase::Began);
    root->HandlePointer(0, miss, PointerPhase::Ended);
  }
}
BENCHMARK(BM_TapOnCrowdedScreen)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
