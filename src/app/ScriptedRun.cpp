#include "app/ScriptedRun.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "controls/CameraManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UiRoot.h"
#include "game/ButtonHandler.h"
#include "game/GameManager.h"
#include "game/IngameLabelManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleHandler.h"
#include "vehicles/VehicleManager.h"

namespace app {

// ---- entering a level ---------------------------------------------------------

void ScriptedStart::Update() {
  if (done_) return;
  done_ = true;
  GameManager* game = GameManager::Instance;
  if (!game) {
    engine::Log::Error("no game manager in this scene: --free-ride and --mission need the main scene");
    return;
  }
  game->SkipControlSelection = true;
  if (freeRideMap)
    game->StartLevel(*freeRideMap);
  else if (mission)
    game->StartLevel(mission->first, mission->second);
}

// ---- the input script ----------------------------------------------------------

void InputScriptPlayer::BeginFrame(engine::World& world) {
  const double now = world.time().unscaledTime;
  for (auto it = releases_.begin(); it != releases_.end();) {
    if (it->time <= now + 1e-9) {
      input_.ReleaseKey(it->key);
      it = releases_.erase(it);
    } else {
      ++it;
    }
  }
  while (next_ < events_.size() && events_[next_].time <= now + 1e-9) Play(world, events_[next_++]);
}

void InputScriptPlayer::Play(engine::World& world, const InputScriptEvent& e) {
  using Verb = InputScriptEvent::Verb;
  switch (e.verb) {
    case Verb::KeyDown: input_.PressKey(e.key); break;
    case Verb::KeyUp: input_.ReleaseKey(e.key); break;
    case Verb::KeyTap: input_.TapKey(e.key); break;
    case Verb::Hold:
      input_.PressKey(e.key);
      releases_.push_back({e.time + e.seconds, e.key});
      break;
    case Verb::Button: {
      ButtonHandler* target = nullptr;
      for (ButtonHandler* b : world.FindObjectsOfType<ButtonHandler>())
        if (b->ButtonActionType == e.button && b->IsActiveAndEnabled()) {
          target = b;
          break;
        }
      if (target)
        target->OnControllerSelect();
      else
        engine::Log::Error("input script line " + std::to_string(e.line) + ": no active " +
                           ButtonHandler::ButtonTypeName(e.button) + " button at " +
                           engine::FormatNumber(world.time().unscaledTime, "F2") + " s");
      break;
    }
    case Verb::TouchDown:
    case Verb::TouchUp: {
      const engine::UiRoot* root = world.FindObjectOfType<engine::UiRoot>();
      const engine::Vec2 px = root ? root->UiToPixels({e.x, e.y}) : engine::Vec2{e.x, e.y};
      if (e.verb == Verb::TouchDown)
        input_.TouchDown(0, px);
      else
        input_.TouchUp(0, px);
      break;
    }
    case Verb::PadDown:
    case Verb::PadUp:
      while (!input_.IsJoystickConnected(e.slot)) {
        const int slot = input_.ConnectJoystick("Xbox Wireless Controller");
        if (slot < 0 || slot > e.slot) break;
      }
      input_.SetJoystickButton(e.slot, e.padButton, e.verb == Verb::PadDown);
      break;
    case Verb::Axis: input_.SetScriptedAxis(e.axis, e.value); break;
    case Verb::Quit: world.RequestQuit(); break;
  }
}

// ---- the state report --------------------------------------------------------------

namespace {

using Json = nlohmann::ordered_json;

Json Vec(const engine::Vec3& v) { return Json::array({v.x, v.y, v.z}); }

const char* MissionTypeName(MissionManager::MissionTypes t) {
  switch (t) {
    case MissionManager::MissionTypes::Collect: return "Collect";
    case MissionManager::MissionTypes::FollowFar: return "FollowFar";
    case MissionManager::MissionTypes::FollowDestroy: return "FollowDestroy";
    case MissionManager::MissionTypes::FollowNear: return "FollowNear";
    case MissionManager::MissionTypes::DriveToDestination: return "DriveToDestination";
    case MissionManager::MissionTypes::Escort: return "Escort";
  }
  return "Unknown";
}

const char* EndStateName(MissionManager::MissionEndStates s) {
  switch (s) {
    case MissionManager::MissionEndStates::Completed: return "Completed";
    case MissionManager::MissionEndStates::Failed: return "Failed";
    case MissionManager::MissionEndStates::None: return "None";
  }
  return "None";
}

const char* CameraModeName(CameraManager::CameraMode m) {
  switch (m) {
    case CameraManager::CameraMode::Menu: return "Menu";
    case CameraManager::CameraMode::Cutscene: return "Cutscene";
    case CameraManager::CameraMode::Ingame: return "Ingame";
  }
  return "Menu";
}

Json MissionReport() {
  MissionManager* missions = MissionManager::Instance;
  // A mission that has just ended is still reported (its results are up), so
  // a run that stops at the results screen leaves the result in the report.
  if (!missions || (!missions->IsActiveInMission && missions->MissionEndState == MissionManager::MissionEndStates::None))
    return nullptr;
  Json m;
  m["mode"] = missions->ActiveModeId;
  m["id"] = missions->ActiveMissionId;
  const MissionData* data = missions->GetMissionData();
  m["type"] = data ? Json(MissionTypeName(data->MissionType)) : Json(nullptr);
  m["state"] = EndStateName(missions->MissionEndState);
  m["stars"] = missions->LastStarRating;
  m["elapsed"] = missions->ActiveTimeInMission;
  m["ai"] = nullptr;  // the mission vehicle's driver reports itself here
  return m;
}

Json VehicleReport() {
  VehicleManager* vehicles = VehicleManager::Instance;
  VehicleData* v = vehicles ? vehicles->GetActiveVehicle() : nullptr;
  if (!v) return nullptr;
  Json j;
  j["id"] = vehicles->ActiveVehicleId;
  j["name"] = v->BikeName;
  const engine::Transform* body = v->BikeScript ? &v->BikeScript->transform()
                                  : v->CarScript ? &v->CarScript->transform()
                                  : v->Container ? &v->Container->transform()
                                                 : nullptr;
  j["position"] = body ? Vec(body->Position()) : Json(nullptr);
  j["speed_mph"] = v->CarScript ? v->CarScript->CurrentSpeed : v->BikeScript ? v->BikeScript->Speed : 0.0f;
  j["crashed"] = v->BikeScript ? v->BikeScript->Crashed : false;
  j["siren"] = IngameLabelManager::SirenName(static_cast<int>(v->ActiveSirenType));
  return j;
}

Json TrafficReport() {
  TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  Json t;
  t["cars"] = traffic ? traffic->TotalAIVehicles : 0;
  int moving = 0, stopped = 0;
  if (traffic)
    for (const TrafficLaneManager::CarData& car : traffic->CarObjects) (car.Speed > 0.01f ? moving : stopped)++;
  t["moving"] = moving;
  t["stopped"] = stopped;
  t["longest_stop_s"] = nullptr;  // filled by the traffic manager's stop timers
  t["stuck"] = nullptr;
  return t;
}

}  // namespace

std::string StateReportJson(engine::World& world) {
  const engine::Time& clock = world.time();
  Json j;
  j["frame"] = clock.frameCount;
  j["game_time"] = clock.time;
  j["real_time"] = clock.unscaledTime;
  ScreenManager* screens = ScreenManager::Instance;
  j["screen"] = ScreenManager::ScreenName(screens ? screens->GetTopmostScreen() : ScreenType::Unknown);
  Json active = Json::array();
  if (screens)
    for (int i = 0; i < static_cast<int>(ScreenType::Unknown); ++i)
      if (screens->IsScreenActive(static_cast<ScreenType>(i))) active.push_back(ScreenManager::ScreenName(static_cast<ScreenType>(i)));
  j["screens_active"] = active;
  GameManager* game = GameManager::Instance;
  j["paused"] = game ? game->IsPaused : false;
  j["time_scale"] = clock.timeScale;
  j["map"] = game ? Json(game->ActiveMapID) : Json(nullptr);
  j["freeplay"] = MissionManager::Instance ? MissionManager::Instance->IsActiveFreeplay : false;
  j["mission"] = MissionReport();
  j["vehicle"] = VehicleReport();
  if (CameraManager* camera = CameraManager::Instance)
    j["camera"] = {{"mode", CameraModeName(camera->CurrentCameraMode)}, {"angle", camera->CameraAngle}};
  else
    j["camera"] = nullptr;
  VehicleManager* vehicles = VehicleManager::Instance;
  j["distance_miles"] = {{"total", vehicles ? vehicles->TotalDriveDistance : 0.0f},
                         {"session", vehicles ? vehicles->TotalDriveDistanceSession : 0.0f}};
  j["top_speed_mph"] = vehicles ? vehicles->topSpeedRecord : 0.0f;
  j["traffic"] = TrafficReport();
  j["log_errors"] = engine::Log::Count(engine::LogLevel::Error);
  return j.dump(2) + "\n";
}

bool WriteStateReport(engine::World& world, const std::string& path) {
  const std::string text = StateReportJson(world);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    engine::Log::Error("the state report could not be written to " + path);
    return false;
  }
  return true;
}

}  // namespace app
