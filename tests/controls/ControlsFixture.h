// ControlsFixture: a headless world with scripted input, the device services
// (toasts), and the managers the controls talk to, each on its own object as
// the main scene has them. Tests add the controls they exercise with Build().
#pragma once

#include <memory>
#include <string>

#include "controls/ControlBindings.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/DeviceServices.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "support/InputFixture.h"

namespace controls_test {

class ControlsFixture : public testing_support::InputFixture {
 protected:
  ControlsFixture() {
    engine::Log::SetEchoToStderr(false);
    engine::Log::ClearRecent();
    device_ = world().AddSystem(std::make_unique<engine::DeviceServices>(world(), &input(), nullptr));
  }

  // The managers, built as one scene; `extra` adds objects to the same batch.
  void BuildManagers(const std::function<void(engine::World&)>& extra = nullptr) {
    Build([&](engine::World& w) {
      game = w.CreateObject("GameManager")->AddComponent<GameManager>();
      screens = w.CreateObject("ScreenManager")->AddComponent<ScreenManager>();
      missions = w.CreateObject("MissionManager")->AddComponent<MissionManager>();
      inputManager = w.CreateObject("InputManager")->AddComponent<InputManager>();
      inputManager->ButtonMap = ControlBindings::DefaultButtonMap();
      if (extra) extra(w);
    });
  }

  bool Logged(const std::string& part) const {
    for (const engine::LogEntry& e : engine::Log::Recent())
      if (e.text.find(part) != std::string::npos) return true;
    return false;
  }
  const std::string& LastToast() const { return device_->LastToast(); }

  GameManager* game = nullptr;
  ScreenManager* screens = nullptr;
  MissionManager* missions = nullptr;
  InputManager* inputManager = nullptr;

 private:
  engine::DeviceServices* device_;
};

}  // namespace controls_test
