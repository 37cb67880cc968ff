/*
 * Drives a run from prepared input and reports the state it reached. ScriptedStart enters the
 * chosen level once, InputScriptPlayer passes due events to the input system, the UI buttons or
 * the world at the start of a frame, and WriteStateReport saves what StateReportJson gathers. The
 * report reads the game through the managers' static Instance pointers, and an absent manager
 * gives null, zero or default fields in place of a failure.
 */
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
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "traffic/NavAgentTest.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/VehicleManager.h"

namespace app {

// ---- entering a level ---------------------------------------------------------

void ScriptedStart::Update() {
  if (done_) return;
  // Set before the manager is looked up, so a scene without one logs its error once and not on
  // each frame.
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
  // Unscaled time lets the script go on while the game is paused or slowed.
  const double now = world.time().unscaledTime;
  // Releases run before new events, so when a hold of W ends at 2 and a "key W down" is also due
  // at 2, the key is let go, pressed again and stays down. A hold started in this frame is
  // released in a later one at the earliest, however short it is. The 1e-9 forgives rounding in
  // the times.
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
      // Counted from the event's own time, not the current frame's, so a late frame does not
      // stretch the hold: "1 hold W 2.5" is due for release at 3.5.
      releases_.push_back({e.time + e.seconds, e.key});
      break;
    case Verb::Button: {
      ButtonHandler* target = nullptr;
      // Takes the first match in the order the world returns them, passing over buttons that are
      // inactive or disabled. If there is none, the script goes on after the error is logged.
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
      // A button needs its pad present, so pads are added until the slot exists: with none
      // connected and slots given out from 0, "pad 2" adds three. A failed connection or a slot
      // past the wanted one ends the loop, which could otherwise run for ever.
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

// The mission's driver as it reports itself; null without one.
Json AiReport(const NavAgentTest* ai) {
  if (!ai) return nullptr;
  const NavAgentTest::StateReport r = ai->Report();
  // Each inner pair starts with a string, so the library builds an object and not an array; the
  // ordered type keeps the fields in this order.
  return {{"position", Vec(r.position)},
          {"speed_mph", r.speedMph},
          {"damage", r.damage},
          {"distance_driven", r.distanceDriven},
          {"reached_destination", r.reachedDestination}};
}

// Null outside a mission level and its results. The names of the type and
// the end state are the mission manager's; the pickup counts come from its
// own report, so they are counted in one place.
Json MissionReport() {
  MissionManager* missions = MissionManager::Instance;
  GameManager* game = GameManager::Instance;
  if (!missions || missions->IsActiveFreeplay) return nullptr;
  const ScreenManager* screens = ScreenManager::Instance;
  // Results count as part of the mission after the level itself has gone inactive, so the report
  // can still tell how it ended.
  const bool results = missions->MissionEndState != MissionManager::MissionEndStates::None ||
                       (screens && (screens->IsScreenActive(ScreenType::MissionComplete) ||
                                    screens->IsScreenActive(ScreenType::MissionFailed)));
  if (game && !game->IsLevelActive() && !results) return nullptr;
  MissionData* data = missions->GetMissionData();
  if (!data) return nullptr;
  // With exceptions off, unreadable text gives a discarded value that is not an object, and field
  // then returns its fallback; the rest of the report is unaffected.
  const Json own = Json::parse(missions->StateJson(), nullptr, /*allow_exceptions=*/false);
  auto field = [&](const char* key, Json fallback) {
    return own.is_object() && own.contains(key) ? own[key] : fallback;
  };
  Json m;
  m["mode"] = missions->ActiveModeId;
  m["id"] = missions->ActiveMissionId;
  m["name"] = data->MissionName;
  m["type"] = MissionManager::TypeName(data->MissionType);
  m["state"] = MissionManager::EndStateName(missions->MissionEndState);
  m["stars"] = missions->LastStarRating;
  m["elapsed"] = missions->ActiveTimeInMission;
  m["pickups"] = field("pickups", nullptr);
  m["ai"] = AiReport(data->ActiveAIVehicle.Get());
  return m;
}

Json VehicleReport() {
  VehicleManager* vehicles = VehicleManager::Instance;
  if (!vehicles) return nullptr;
  const VehicleManager::ActiveVehicleState v = vehicles->GetActiveVehicleState();
  if (v.Id < 0) return nullptr;
  return {{"id", v.Id},
          {"name", v.Name},
          {"position", Vec(v.Position)},
          {"speed_mph", v.SpeedMph},
          {"crashed", v.Crashed},
          {"siren", VehicleManager::SirenTypeName(v.Siren)}};
}

Json TrafficReport() {
  const TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  // Without a traffic manager a default summary is reported, so this field is an object even then,
  // unlike mission and vehicle, which become null.
  const TrafficLaneManager::TrafficSummary s = traffic ? traffic->GetTrafficSummary() : TrafficLaneManager::TrafficSummary{};
  return {{"cars", s.cars},
          {"moving", s.moving},
          {"stopped", s.stopped},
          {"longest_stop_s", s.longest_stop_s},
          {"stuck", s.stuck}};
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
  if (const CameraManager* camera = CameraManager::Instance)
    j["camera"] = {{"mode", camera->CurrentModeName()}, {"angle", camera->CameraAngle}};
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
  // The text is built before the file is opened, since opening empties an earlier report.
  const std::string text = StateReportJson(world);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Checked after close because buffered bytes may be written only then; a failed open or write
  // leaves the stream in a failed state too, so this one test covers all three.
  if (!out) {
    engine::Log::Error("the state report could not be written to " + path);
    return false;
  }
  return true;
}

}  // namespace app
