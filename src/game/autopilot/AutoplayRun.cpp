#include "game/autopilot/AutoplayRun.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/ScreenManager.h"
#include "game/autopilot/Autopilot.h"

AutoplayRun& AutoplayRun::Start(engine::World& world, bool endAtResults) {
  engine::GameObject* obj = world.CreateObject("Autoplay");
  auto* run = obj->AddComponent<AutoplayRun>();
  run->EndAtResults = endAtResults;
  return *run;
}

void AutoplayRun::Awake() {
  Pilot = gameObject().GetComponent<Autopilot>();
  if (!Pilot) Pilot = gameObject().AddComponent<Autopilot>();
}

void AutoplayRun::Update() {
  if (ended_ || !EndAtResults) return;
  const ScreenManager* screens = ScreenManager::Instance;
  if (!screens) return;
  const bool complete = screens->IsScreenActive(ScreenType::MissionComplete);
  if (!complete && !screens->IsScreenActive(ScreenType::MissionFailed)) return;
  ended_ = true;
  engine::Log::Info(std::string("autoplay: the mission ") + (complete ? "was completed" : "failed") +
                    "; the run ends at its results screen");
  world().RequestQuit();
}
