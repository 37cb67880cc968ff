// screen_shots: renders every screen of the main scene offscreen, at 16:9,
// 4:3 and 21:9, into the folder given (default "."), as
// "<Screen>-<aspect>.png", plus the popup and an in-game message over the
// HUD, and the key bindings over Options. A development tool for looking at the pages; the cities are left out
// (only their lane networks are built), so the pages show on black.
#include <cstdio>
#include <string>

#include "content/main/MainScene.h"
#include "content/maps/MapScenes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/DeviceServices.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "game/IngameMessageManager.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "world/GameLayers.h"

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  world::GameLayers::NameAll();
  content::RegisterMainScene();
  engine::World::RegisterScene("Map0", [](engine::World& w) { content::MapScenes::Build(w, 0, false); });
  engine::World::RegisterScene("Map1", [](engine::World& w) { content::MapScenes::Build(w, 1, false); });
  const struct {
    const char* name;
    int width;
  } aspects[] = {{"16x9", 1280}, {"4x3", 960}, {"21x9", 1680}};
  int failures = 0;
  for (const auto& aspect : aspects) {
    auto context = engine::OffscreenContext::Create(aspect.width, 720);
    if (!context) return 1;
    engine::World world;
    engine::PreferenceStore::Install(world, {});
    auto* input = &engine::InputSystem::Install(world);
    world.AddSystem(std::make_unique<engine::DeviceServices>(world, input, nullptr));
    engine::PhysicsSystem::Install(world);
    engine::AudioOptions audio;
    audio.backend = engine::AudioBackendKind::Null;
    engine::AudioSystem::Install(world, audio);
    auto* renderer = &engine::RenderSystem::Install(
        world, {.backend = engine::RenderBackendKind::OpenGL, .framebufferWidth = aspect.width, .framebufferHeight = 720});
    renderer->SetKeepLastFrame(true);
    content::SetMapLoading({false, true});
    world.BuildScene("Main");
    for (int i = 0; i < 200; ++i) world.Tick(1.0 / 60.0);  // start-up and the (light) maps
    auto shoot = [&](const std::string& name) {
      for (int i = 0; i < 30; ++i) world.Tick(1.0 / 60.0);  // the queue and the fade-in
      const std::string path = dir + "/" + name + "-" + aspect.name + ".png";
      if (!renderer->SaveLastFrame(path)) {
        std::fprintf(stderr, "screen_shots: could not write %s\n", path.c_str());
        ++failures;
      }
    };
    ScreenManager& screens = *ScreenManager::Instance;
    for (int s = 0; s < static_cast<int>(ScreenType::Unknown); ++s) {
      const auto type = static_cast<ScreenType>(s);
      // The HUD and the screens laid over it show in game.
      MissionManager::Instance->IsActiveFreeplay = type == ScreenType::Ingame;
      screens.SetScreen(type, true, false);
      shoot(ScreenManager::ScreenName(type));
    }
    // The key bindings over the Options card.
    screens.SetScreen(ScreenType::Options, true, false);
    if (engine::GameObject* keys = world.FindIncludingInactive("KeyBindingsPanel")) {
      keys->SetActive(true);
      shoot("KeyBindings");
      keys->SetActive(false);
    }
    MissionManager::Instance->IsActiveFreeplay = true;
    screens.SetScreen(ScreenType::Ingame, true, false);
    for (int i = 0; i < 10; ++i) world.Tick(1.0 / 60.0);
    IngameMessageManager::Instance->ShowMessage("[b]Camera:[/b] Third person", 5.0f, 0.2f, true);
    shoot("IngameMessage");
    screens.SetScreen(ScreenType::Pause, true, false);
    MessagePopupManager::Instance->ShowMessage("Ready for a challenge?",
                                               "You're currently playing freeroam, do you want to play some missions?",
                                               [] {}, [] {}, "Yes show missions!", "No, stay in freeroam");
    shoot("Popup");
    MissionManager::Instance->IsActiveFreeplay = false;
  }
  return failures ? 1 : 0;
}
