// GameFlowFixture: the real main scene, headless, on the virtual clock, with
// scripted input, an in-memory preference store, physics and the null sound
// device. The cities are built without their geometry (lane networks,
// spawns and props only), so a test enters a level in a second or two.
// Helpers find buttons by their action and press them with a real touch on
// their widget, and wait for screens.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "app/InputScript.h"
#include "app/ScriptedRun.h"
#include "content/main/MainScene.h"
#include "content/maps/MapScenes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/Gamepad.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/DeviceServices.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/ButtonHandler.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "support/InputFixture.h"
#include "world/GameLayers.h"

namespace game_tests {

class GameFlowFixture : public testing_support::InputFixture {
 protected:
  GameFlowFixture() {
    world::GameLayers::NameAll();
    engine::PreferenceStore::Install(world(), {});
    world().AddSystem(std::make_unique<engine::DeviceServices>(world(), &input(), nullptr));
    engine::PhysicsSystem::Install(world());
    engine::AudioOptions audio;
    audio.backend = engine::AudioBackendKind::Null;
    engine::AudioSystem::Install(world(), audio);
    content::RegisterMainScene();
    engine::World::RegisterScene("Map0", [](engine::World& w) { content::MapScenes::Build(w, 0, false); });
    engine::World::RegisterScene("Map1", [](engine::World& w) { content::MapScenes::Build(w, 1, false); });
  }

  // Builds the main scene (call it after changing what the first frame should see).
  void Boot() {
    content::MapLoadingOptions maps;
    maps.withGeometry = false;
    maps.deterministic = true;
    content::SetMapLoading(maps);
    world().BuildScene(content::kMainSceneName);
  }

  GameManager& game() { return *GameManager::Instance; }
  ScreenManager& screens() { return *ScreenManager::Instance; }

  // Runs frames until `screen` is on top and the queue is idle.
  bool WaitForTop(ScreenType screen, int maxFrames = 900) {
    return StepUntil([&] { return screens().GetTopmostScreen() == screen && !screens().isProcessingScreens; }, maxFrames);
  }
  bool WaitForIdle(int maxFrames = 900) {
    return StepUntil([&] { return !screens().isProcessingScreens; }, maxFrames);
  }

  // The first active button with this action, or null.
  ButtonHandler* FindButton(ButtonHandler::ButtonType type) {
    for (ButtonHandler* b : world().FindObjectsOfType<ButtonHandler>())
      if (b->ButtonActionType == type && b->IsActiveAndEnabled()) return b;
    return nullptr;
  }

  // Presses the button with a touch at the centre of its widget; false when
  // no such button is active.
  bool Press(ButtonHandler::ButtonType type) {
    ButtonHandler* b = FindButton(type);
    if (!b) return false;
    auto* widget = b->gameObject().GetComponent<engine::Widget>();
    engine::UiRoot* root = widget->Root();
    root->UpdateLayout();
    Click(root->UiToPixels(widget->WorldRect().Center()));
    return true;
  }

  // Plays an input script through the program's own player.
  void PlayScript(const std::string& text) {
    app::InputScriptParse script = app::ParseInputScript(text);
    ASSERT_TRUE(script.ok()) << script.error;
    world().AddSystem(std::make_unique<app::InputScriptPlayer>(input(), std::move(script.events)));
  }

  bool MapLive(int id) {
    return id < static_cast<int>(game().MapObjects.size()) && game().MapObjects[id] &&
           game().MapObjects[id]->ActiveSelf();
  }
};

// One way of driving the menus: the keyboard, or a pad in slot 0.
struct MenuDevice {
  const char* name;
  bool pad;
};

inline void PrintTo(const MenuDevice& device, std::ostream* os) { *os << device.name; }

inline auto MenuDevices() { return ::testing::Values(MenuDevice{"Keyboard", false}, MenuDevice{"Controller", true}); }

inline std::string MenuDeviceName(const ::testing::TestParamInfo<MenuDevice>& info) { return info.param.name; }

// A flow fixture whose test works the menus with its MenuDevice parameter
// alone: the keyboard's keys, or the pad's buttons.
template <class Fixture>
class MenuDriving : public Fixture, public ::testing::WithParamInterface<MenuDevice> {
 protected:
  // Call before the scene's first frame, so the pad is there from the start.
  void PlugDevice() {
    if (GetParam().pad) slot_ = this->PlugController("Xbox Wireless Controller");
  }

  void Tap(engine::KeyCode key, engine::GamepadButton button) {
    if (GetParam().pad) {
      this->input().SetJoystickButton(slot_, button, true);
      this->Step(2);
      this->input().SetJoystickButton(slot_, button, false);
      this->Step(2);
    } else {
      this->TapKey(key);
      this->Step();
    }
  }
  void Next(int times = 1) {
    for (int i = 0; i < times; ++i) Tap(engine::KeyCode::DownArrow, engine::GamepadButton::DpadDown);
  }
  void Previous(int times = 1) {
    for (int i = 0; i < times; ++i) Tap(engine::KeyCode::UpArrow, engine::GamepadButton::DpadUp);
  }
  void Confirm() { Tap(engine::KeyCode::Return, engine::GamepadButton::South); }
  void Back() { Tap(engine::KeyCode::Escape, engine::GamepadButton::Back); }

  int slot_ = -1;
};

}  // namespace game_tests
