// The running half of the mission manager: setting a mission up once its
// level is entered, the per-frame goal of every mission type, the HUD (brief,
// objective and spook meters, GPS arrow, movement hint), the pickups, and
// removing what the mission spawned.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundManager.h"
#include "controls/CameraManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Tween.h"
#include "engine/ui/Widget.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "traffic/NavAgentTest.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleManager.h"

namespace {

using Types = MissionManager::MissionTypes;

constexpr const char* kStrayBrief = "Where are you going?! [FFFF00]Follow the GPS[-] to the nearest collectable!";
constexpr const char* kGoHint = "[FFFF00]Go![-]";
constexpr const char* kLostSuspect =
    "[b][FF0000]You lost the suspect![-][/b]\n\nDon't get too far from the [FFFF00][b]target vehicle[/b][-]! Keep "
    "the spook meter centered in the green zone!";
constexpr const char* kSpookedSuspect =
    "[b][FF0000]You spooked the suspect![-][/b]\n\nDon't get too close to the [FFFF00][b]target vehicle[/b][-]! Keep "
    "the spook meter centered in the green zone!";

// GetTargetValues uses this to aim at the driver and UpdateMission to choose the hint.
// OnMissionStart names the same types in its own switch, so a new type with an AI vehicle has to
// be added in both places.
bool HasAIVehicle(Types type) {
  return type == Types::FollowFar || type == Types::FollowDestroy || type == Types::FollowNear || type == Types::Escort;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::string Rounded(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

// The outermost texts match the failure limits in UpdateObjectiveBar, r at 1 and at 0. With its
// formula, "Good" covers distances from about 65 to 142.
const char* FollowFarZone(float r) {
  if (r >= 1.0f) return "Cover blown!";
  if (r > 0.9f) return "Very close!";
  if (r > 0.75f) return "Close";
  if (r > 0.25f) return "Good";
  if (r > 0.1f) return "Far";
  if (r > 0.0f) return "Very far!";
  return "Target lost!";
}

// Here a larger r means closer. With the FollowNear reach of 100, a distance of 25 gives 0.75,
// "Near", and 60 gives 0.4, "Far".
const char* NearZone(float r) {
  if (r <= 0.0f) return "Mission Failed!";
  if (r < 0.2f) return "Very Far";
  if (r < 0.5f) return "Far";
  if (r < 0.7f) return "Mid";
  return "Near";
}

// Each two-character backslash-n of an authored hint is a line break.
std::string WithLineBreaks(std::string text) {
  // Two characters shrink to one, so the search goes on at the character right after the new
  // break.
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) text.replace(at, 2, "\n");
  return text;
}

void SetActive(engine::Widget* widget, bool active) {
  if (widget) widget->gameObject().SetActive(active);
}

// A HUD container fades as one: a panel on its object carries the alpha to its children.
void SetHudAlpha(engine::Widget* widget, float alpha) {
  if (!widget) return;
  widget->SetAlpha(alpha);
  if (auto* panel = widget->gameObject().GetComponent<engine::Panel>()) panel->alpha = alpha;
}

void MoveAlpha(engine::Widget* widget, bool wanted, float step) {
  if (!widget) return;
  const float a = widget->Alpha();
  // The step is capped at the goal, so a long frame cannot push the alpha past 1 or below 0, and a
  // widget already there is not written again.
  if (wanted && a < 1.0f) SetHudAlpha(widget, std::min(1.0f, a + step));
  if (!wanted && a > 0.0f) SetHudAlpha(widget, std::max(0.0f, a - step));
}

}  // namespace

// ---- HUD ----

void MissionManager::ShowMissionBrief(const std::string& Message) {
  // Starting from zero makes a new message fade in even when an earlier one was still showing.
  // Only the flag is set here; FadeHud raises the alpha over the next frames.
  SetHudAlpha(MissionBriefContainer, 0.0f);
  if (MissionBriefLabel) MissionBriefLabel->SetText(Message);
  IsMissionBriefWantedVisible = true;
}

void MissionManager::HideMissionBrief(bool DoFade) {
  // With a fade, only the flag changes and FadeHud brings the alpha down; without one, the brief
  // is gone at once.
  if (!DoFade) SetHudAlpha(MissionBriefContainer, 0.0f);
  IsMissionBriefWantedVisible = false;
}

void MissionManager::ShowArrow() {
  SetHudAlpha(ArrowContainer, 0.0f);
  IsArrowWantedVisible = true;
}

void MissionManager::HideArrow(bool DoFade) {
  if (!DoFade) SetHudAlpha(ArrowContainer, 0.0f);
  IsArrowWantedVisible = false;
}

void MissionManager::ShowObjectiveMeter() {
  // Both meters start from zero, because it is FadeHud that picks the one to raise, from the
  // mission type.
  SetHudAlpha(ObjectiveMeterContainer, 0.0f);
  SetHudAlpha(SpookMeterObjectiveMeterContainer, 0.0f);
  IsObjectMeterWantedVisible = true;
}

void MissionManager::HideObjectiveMeter(bool DoFade) {
  if (!DoFade) {
    SetHudAlpha(ObjectiveMeterContainer, 0.0f);
    SetHudAlpha(SpookMeterObjectiveMeterContainer, 0.0f);
  }
  IsObjectMeterWantedVisible = false;
}

void MissionManager::FadeHud(float DeltaTime) {
  const MissionData* mission = GetMissionData();
  const bool spook = mission && mission->MissionType == Types::FollowFar;
  // The alpha step is the frame time itself, so a full fade takes one second of game time.
  MoveAlpha(MissionBriefContainer, IsMissionBriefWantedVisible, DeltaTime);
  MoveAlpha(ArrowContainer, IsArrowWantedVisible, DeltaTime);
  MoveAlpha(spook ? SpookMeterObjectiveMeterContainer : ObjectiveMeterContainer, IsObjectMeterWantedVisible, DeltaTime);
  // The meter that this mission type does not use is held at zero, so one left visible by a
  // mission of another type cannot stay beside the right one.
  SetHudAlpha(spook ? ObjectiveMeterContainer : SpookMeterObjectiveMeterContainer, 0.0f);
}

void MissionManager::SetInnerBar(engine::Sprite* Bar, engine::Widget* Meter, float Fraction) {
  if (!Bar || !Meter) return;
  // Moves the bar's right side to the given share of the meter, less an inset of 5: a fraction of
  // 0.25 ends the bar about a quarter of the way along.
  Bar->SetAnchor(engine::UiSide::Right, Meter, Fraction, -5.0f);
  Bar->UpdateAnchors();
}

void MissionManager::ShowMovementTutorial(const std::string& Text) {
  if (MovementTutorialLabel) MovementTutorialLabel->SetText(Text);
  if (MovementTutorialMessage) MovementTutorialMessage->SetActive(true);
  // Keeps UpdateMission from showing the hint again on every frame; OnMissionStart clears it.
  IsMovementTutorialActive = true;
}

// ---- positions ----

engine::Vec3 MissionManager::BikePosition() const {
  VehicleData* bike = VehicleManager::Instance ? VehicleManager::Instance->GetActiveVehicle() : nullptr;
  // Without an active vehicle the result is a default vector, which callers cannot tell from a
  // real position.
  return bike && bike->Container ? bike->Container->transform().Position() : engine::Vec3{};
}

// Returns an index into ActiveItems, or -1 without a mission or when no pickup is left, so callers
// must test it before indexing. Collected pickups keep their slot in the list, which is why each
// entry is checked for being gone or switched off.
int MissionManager::GetClosestCollectable() {
  const MissionData* mission = GetMissionData();
  if (!mission) return -1;
  // Measured from the bike's physics body, which leads the container a little.
  VehicleData* bike = VehicleManager::Instance ? VehicleManager::Instance->GetActiveVehicle() : nullptr;
  engine::Vec3 from = BikePosition();
  if (bike && bike->SelfRigidbody) from = bike->SelfRigidbody->transform().Position();
  int best = -1;
  float bestDistance = 0.0f;
  for (size_t i = 0; i < mission->ActiveItems.size(); ++i) {
    engine::GameObject* item = mission->ActiveItems[i].Get();
    if (!item || !item->ActiveSelf()) continue;
    const float d = engine::Vec3::Distance(from, item->transform().Position());
    // The strict comparison keeps the earlier pickup when two are equally far.
    if (best < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

// Gives the distance from the bike to the current target and the angle for the arrow. The target
// depends on the mission type: the nearest pickup, the fixed destination or the AI driver. A
// missing driver, like a missing pickup, makes the bike its own target, at distance 0.
void MissionManager::GetTargetValues(float& TargetDistance, float& TargetDirection) {
  const engine::Vec3 bike = BikePosition();
  engine::Vec3 target;
  const MissionData* mission = GetMissionData();
  if (mission) {
    if (mission->MissionType == Types::Collect) {
      // With every pickup gone (or none authored) the bike is its own target.
      const int nearest = GetClosestCollectable();
      target = nearest >= 0 ? mission->ActiveItems[static_cast<size_t>(nearest)]->transform().Position() : bike;
    } else if (mission->MissionType == Types::DriveToDestination) {
      target = mission->TargetLocation;
    } else if (HasAIVehicle(mission->MissionType)) {
      NavAgentTest* ai = mission->ActiveAIVehicle.Get();
      target = ai ? ai->transform().Position() : bike;
    }
  }
  TargetDistance = engine::Vec3::Distance(bike, target);
  float heading = 0.0f;
  CameraManager* camera = CameraManager::Instance;
  // In camera mode a missing camera leaves the heading at 0; it does not fall back to the bike's
  // heading.
  if (ArrowRelativeCamera && camera && camera->MainCamera) {
    heading = camera->MainCamera->transform().LocalEulerAngles().y;
  } else if (!ArrowRelativeCamera) {
    VehicleData* active = VehicleManager::Instance ? VehicleManager::Instance->GetActiveVehicle() : nullptr;
    if (active && active->Container) heading = active->Container->transform().LocalEulerAngles().y;
  }
  // Works on the ground plane, x and z, and converts radians to degrees. With heading 0, a target
  // along +z gives 90 + 0 - 90 = 0 and one along +x gives -90; once the heading is 90, the +x
  // target gives 0.
  TargetDirection = std::atan2(target.z - bike.z, target.x - bike.x) * 57.29578f + heading - 90.0f;
}

void MissionManager::GetTargetValues(float& TargetDistance) {
  float direction = 0.0f;
  GetTargetValues(TargetDistance, direction);
}

// ---- start ----

void MissionManager::SpawnAIVehicle(MissionData& Mission) {
  // Cleared first, so that neither early return below leaves a driver from an earlier run in the
  // record.
  Mission.ActiveAIVehicle = nullptr;
  if (!Mission.AIVehicleTemplate) {
    engine::Log::Error("Mission \"" + Mission.MissionName + "\" has no AI vehicle template");
    return;
  }
  engine::GameObject* vehicle = world().Instantiate(Mission.AIVehicleTemplate);
  NavAgentTest* driver = vehicle ? vehicle->GetComponentInChildren<NavAgentTest>(true) : nullptr;
  if (!driver) {
    engine::Log::Error("Mission \"" + Mission.MissionName + "\": the AI vehicle template has no driver");
    // Nothing would refer to this object after the return, so OnMissionEnd could not remove it
    // later.
    if (vehicle) world().Destroy(vehicle);
    return;
  }
  Mission.ActiveAIVehicle = driver;
  // The driver is searched for among the children too, so the root is kept apart: OnMissionEnd has
  // to destroy the whole vehicle and not just the object that holds the driver.
  aiRoot_ = vehicle;
  driver->SetVehicleColour(Mission.AIVehicleColour);
  if (TrafficLaneManager::Instance) TrafficLaneManager::Instance->SetActiveAIVehicle(&driver->transform());
}

// The order matters: the run state is reset, then the objects are spawned, then the starting
// distance is measured, because the target may be one of those objects. The first evaluation comes
// last and may already end the mission.
void MissionManager::OnMissionStart() {
  ActiveCollectFarFromItems = false;
  IsActiveInMission = true;
  HasPlayerTouchedControlsInLevel = false;
  ActiveTimeInMission = 0.0f;
  ActiveMissionScorePercent = 1.0f;
  ActiveMissionItemsCollected = 0;
  IsMovementTutorialActive = false;
  // Lets the new mission be ended once; a claim left from the last run would block its end.
  endClaimed_ = false;
  if (MovementTutorialMessage) MovementTutorialMessage->SetActive(false);
  // A new start while the last results were still counting down ends that count-down.
  if (MissionEndState != MissionEndStates::None) {
    for (engine::GameObject* overlay : MissionEndDisableOverlays)
      if (overlay) overlay->SetActive(false);
    MissionEndState = MissionEndStates::None;
  }

  MissionData* mission = GetMissionData();
  if (!mission) {
    engine::Log::Error("No mission " + std::to_string(ActiveMissionId) + " in mode " + std::to_string(ActiveModeId) +
                       " to start");
    // Taken back so that Update does not evaluate a mission that does not exist.
    IsActiveInMission = false;
    return;
  }
  // Remembers whose objects the clean-up has to remove, even if another mission is selected before
  // then. It points into the catalogue, so the `Modes` vectors must not be resized while it is
  // set.
  spawnedMission_ = mission;
  mission->ActiveItems.clear();
  switch (mission->MissionType) {
    case Types::Collect: {
      // The arrow stays off while the player is near the pickups; CheckStrayedFromPickups turns it
      // on, and OnCollectableCollected reads its active state.
      SetActive(ArrowContainer, false);
      if (mission->ItemSpawnLocations.empty())
        engine::Log::Error("Collect mission \"" + mission->MissionName + "\" has no pickup positions");
      if (mission->ItemSpawnTemplate.empty() && !mission->ItemSpawnLocations.empty())
        engine::Log::Error("Collect mission \"" + mission->MissionName + "\" has no pickup templates");
      for (const engine::Vec3& at : mission->ItemSpawnLocations) {
        if (mission->ItemSpawnTemplate.empty()) break;
        // Each position draws its own template, so one mission can mix several kinds of pickup.
        const int pick = engine::Random::Shared().Range(0, static_cast<int>(mission->ItemSpawnTemplate.size()));
        mission->ActiveItems.emplace_back(
            world().Instantiate(mission->ItemSpawnTemplate[static_cast<size_t>(pick)], at, engine::Quat::Identity()));
      }
      break;
    }
    case Types::DriveToDestination:
      SetActive(ArrowContainer, true);
      // For this type every template is placed at the one destination, as a marker, and
      // ItemSpawnLocations is not read. The markers go into ActiveItems so that OnMissionEnd
      // removes them.
      for (const engine::Template& marker : mission->ItemSpawnTemplate) {
        engine::GameObject* object = world().Instantiate(marker);
        if (!object) continue;
        object->transform().SetPosition(mission->TargetLocation);
        mission->ActiveItems.emplace_back(object);
      }
      break;
    case Types::FollowDestroy:
      SetActive(ArrowContainer, true);
      SpawnAIVehicle(*mission);
      break;
    case Types::FollowFar:
    case Types::FollowNear:
    case Types::Escort:
      SetActive(ArrowContainer, false);
      SpawnAIVehicle(*mission);
      break;
  }
  // The mission is picked by its position in the catalogue, so inserting or moving missions ahead
  // of it in mode 1 would close the intersection for a different one.
  if (ActiveModeId == 1 && ActiveMissionId == 17 && TrafficLaneManager::Instance)
    TrafficLaneManager::Instance->CloseIntersection(38);
  float distance = 0.0f;
  GetTargetValues(distance);
  // Has to be stored before the evaluation below, which divides by it in DriveToDestination; a
  // value left from another mission would give a wrong ratio.
  ActiveMissionInitialDistance = distance;
  UpdateObjectiveBar();
}

// ---- every frame ----

void MissionManager::Update() {
  // Without a screen manager, a running mission counts as being in the game. While it runs,
  // UpdateMission fades the HUD and checks the goal; once it has ended with a result, the
  // count-down takes over, on unscaled time so that slowed or stopped game time does not hold it
  // up.
  const bool ingame = ScreenManager::Instance ? ScreenManager::Instance->IsIngame() : IsActiveInMission;
  if (ingame && IsActiveInMission) {
    UpdateMission(time().deltaTime);
  } else if (!IsActiveInMission && MissionEndState != MissionEndStates::None) {
    UpdateResultsCountdown(time().unscaledDeltaTime);
  }
}

void MissionManager::UpdateMission(float DeltaTime) {
  MissionData* mission = GetMissionData();
  if (!mission) return;
  ActiveTimeInMission += DeltaTime;
  // The hint comes up at most once per start, and only while the controls are untouched. FollowFar
  // shows its authored text on the first frame; the other types with an AI vehicle wait 20
  // seconds.
  if (!HasPlayerTouchedControlsInLevel && !IsMovementTutorialActive) {
    if (mission->MissionType == Types::FollowFar)
      ShowMovementTutorial(WithLineBreaks(mission->MiniBrief));
    else if (HasAIVehicle(mission->MissionType) && ActiveTimeInMission >= 20.0f)
      ShowMovementTutorial(kGoHint);
  }
  FadeHud(DeltaTime);
  if (mission->MissionType == Types::Collect) {
    // The flag is tested again after this call because the call may set it. In that case the same
    // frame goes on to UpdateObjectiveBar, which aims the arrow that has just appeared. Otherwise
    // the bar of a Collect mission changes only when a pickup is taken, so the frame ends here.
    if (!ActiveCollectFarFromItems) CheckStrayedFromPickups();
    if (!ActiveCollectFarFromItems) return;
  }
  UpdateObjectiveBar();
}

void MissionManager::CheckStrayedFromPickups() {
  const MissionData* mission = GetMissionData();
  const int nearest = GetClosestCollectable();
  if (!mission || nearest < 0) return;
  VehicleData* bike = VehicleManager::Instance ? VehicleManager::Instance->GetActiveVehicle() : nullptr;
  engine::Vec3 from = BikePosition();
  if (bike && bike->SelfRigidbody) from = bike->SelfRigidbody->transform().Position();
  // The fallback size of 4496 gives a half of 2248, so the check below runs only for z strictly
  // between -1948 and 1948.
  const float mapSize = bike && bike->BikeScript ? bike->BikeScript->MapSize : 4496.0f;
  const float h = mapSize * 0.5f;
  // Near the map's wrapping edges the nearest pickup may be just across the seam.
  if (!(h - 300.0f > from.z && from.z > 300.0f - h)) return;
  const float d = engine::Vec3::Distance(from, mission->ActiveItems[static_cast<size_t>(nearest)]->transform().Position());
  // Exactly 300 already counts as strayed.
  if (d < 300.0f) return;
  // Stops this check from running again, so the brief and the arrow's tween start once; the next
  // pickup clears it.
  ActiveCollectFarFromItems = true;
  SetActive(ArrowContainer, true);
  ShowMissionBrief(kStrayBrief);
  if (ArrowTween) {
    ArrowTween->ResetToBeginning();
    ArrowTween->PlayForward();
  }
}

// Measures the distance, turns it into a meter value r from 0 to 1 by the rule of the mission
// type, writes the label, and then settles the result. Besides the per-frame call, it runs at
// mission start and after each pickup, so it must cope with any stage of the mission.
void MissionManager::UpdateObjectiveBar() {
  if (!IsActiveInMission) return;
  MissionData* mission = GetMissionData();
  if (!mission) return;
  float d = 0.0f, direction = 0.0f;
  GetTargetValues(d, direction);
  if (ArrowTransform) ArrowTransform->SetLocalEulerAngles({0.0f, 0.0f, direction});
  ActiveMissionTargetDistance = d;

  const std::string& text = mission->ObjectiveBarText;
  NavAgentTest* ai = mission->ActiveAIVehicle.Get();
  // Without a driver this stays false, so a mission won by the vehicle's arrival cannot complete.
  const bool arrived = ai && ai->HasReachedDestination;
  float r = 0.0f;
  bool complete = false, fail = false;
  engine::Label* label = ObjectMeterLabel;
  std::string labelText;
  switch (mission->MissionType) {
    case Types::Collect: {
      const int total = static_cast<int>(mission->ItemSpawnLocations.size());
      // Nothing to collect counts as everything collected, not as 0 / 0.
      r = total > 0 ? Clamp01(static_cast<float>(ActiveMissionItemsCollected) / static_cast<float>(total)) : 1.0f;
      labelText = text + " (" + std::to_string(ActiveMissionItemsCollected) + " / " + std::to_string(total) + ")";
      complete = r >= 1.0f;
      break;
    }
    case Types::FollowFar:
      // r is 1 at 27 or closer, 0.5 at 103.5 and 0 from 180 on, so the meter is centred at the
      // ideal distance.
      r = Clamp01((1.0f - d / 180.0f) / 0.85f);
      // Scores the distance from the nearer end of the meter, so the middle gives the best value,
      // 0.5. At r = 0.8 it is 0.2, and the minimum keeps that even if the player recovers: a
      // moment too close or too far lowers the stars for the whole run.
      ActiveMissionScorePercent = std::min(ActiveMissionScorePercent, r < 0.5f ? r : 1.0f - r);
      labelText = text + " (" + FollowFarZone(r) + ")";
      label = SpookMeterObjectiveMeterLabel;
      complete = arrived;
      break;
    case Types::FollowDestroy: {
      const float target = mission->TargetDamage;
      const float damage = ai ? ai->DamageAmount : 0.0f;
      // A mission authored without a damage target is won by the first hit.
      const float ratio = target > 0.0f ? damage / target : (damage > 0.0f ? 1.0f : 0.0f);
      // The bar shows what is left: a target of 50 with 20 damage gives 1 - 0.4 = 0.6, and the
      // mission is won when it reaches 0. A negative ratio counts as undamaged.
      r = ratio < 0.0f ? 1.0f : 1.0f - Clamp01(ratio);
      labelText = text;
      complete = r <= 0.0f;
      break;
    }
    case Types::FollowNear:
    case Types::Escort: {
      // Escort allows more room: at a distance of 75, r is 0.5 there but 0.25 in FollowNear. At
      // the full reach r is 0 and the mission fails.
      const float reach = mission->MissionType == Types::Escort ? 150.0f : 100.0f;
      r = Clamp01(1.0f - d / reach);
      ActiveMissionScorePercent = std::min(ActiveMissionScorePercent, r);
      labelText = text + " (" + NearZone(r) + ")";
      complete = arrived;
      fail = r <= 0.0f;
      break;
    }
    case Types::DriveToDestination: {
      const float initial = ActiveMissionInitialDistance;
      // The bar shrinks as the player approaches. Failure tests the unclamped ratio, since r stops
      // at 1: from a start of 400, the mission fails beyond 600.
      const float ratio = initial > 0.0f ? d / initial : 0.0f;
      r = Clamp01(ratio);
      labelText = text + " (" + Rounded(d) + "m)";
      complete = d <= 10.0f;
      fail = ratio > 1.5f;
      break;
    }
    default:
      label = nullptr;
      break;
  }
  if (label) label->SetText(labelText);

  // One end per mission: when the goal is met and lost in the same
  // evaluation, the completion wins.
  if (complete) {
    // The bar is set before the end begins, because the return below skips the update that the
    // other paths make.
    SetInnerBar(mission->MissionType == Types::FollowFar ? SpookMeterObjectiveMeterInnerBar : ObjectiveMeterInnerBar,
                mission->MissionType == Types::FollowFar ? SpookMeterObjectiveMeterContainer : ObjectiveMeterContainer,
                r);
    OnMissionComplete(true);
    return;
  }
  // FollowFar is lost at both ends of the meter. Each end has its own message, so it is handled
  // here and not through `fail`.
  if (mission->MissionType == Types::FollowFar && (r <= 0.0f || r >= 1.0f)) {
    OnMissionFailed(true, r <= 0.0f ? kLostSuspect : kSpookedSuspect);
    return;
  }
  if (mission->MissionType == Types::FollowFar)
    SetInnerBar(SpookMeterObjectiveMeterInnerBar, SpookMeterObjectiveMeterContainer, r);
  else
    SetInnerBar(ObjectiveMeterInnerBar, ObjectiveMeterContainer, r);
  // The empty text means there is no special reason to give, unlike the two FollowFar failures
  // above.
  if (fail) OnMissionFailed(true, "");
}

// ---- pickups ----

void MissionManager::OnCollectableCollected() {
  if (SoundManager::Instance) SoundManager::Instance->PlaySound(SoundManager::SoundList::HighSelect, 1.0f, 1.0f, false);
  // Lets the stray check run again, now against the pickups that are left.
  ActiveCollectFarFromItems = false;
  ++ActiveMissionItemsCollected;
  // An active arrow means the player had strayed. It is switched off and the stray warning gives
  // way to the mission's own brief.
  if (ArrowContainer && ArrowContainer->gameObject().ActiveSelf()) {
    ArrowContainer->gameObject().SetActive(false);
    if (const MissionData* mission = GetMissionData()) ShowMissionBrief(mission->MissionBrief);
  }
  // Called directly because Update skips the bar while the player is near the pickups; this is
  // also where the last pickup completes the mission.
  UpdateObjectiveBar();
}

// ---- clean-up ----

void MissionManager::OnMissionEnd() {
  // Left during the run-down (the pause menu's way out): no results follow.
  if (endRunning_) AbortRunDown();
  TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  // The mission that spawned the objects comes first, since the active pair may already name
  // another one. The fallback covers a call with nothing spawned, including a second clean-up in a
  // row.
  MissionData* mission = spawnedMission_ ? spawnedMission_ : GetMissionData();
  if (mission) {
    NavAgentTest* ai = mission->ActiveAIVehicle.Get();
    // The traffic manager lets go of the driver before it is destroyed below. If it already tracks
    // a different vehicle, that one is left alone.
    if (traffic && (!ai || traffic->CachedActiveAIVehicle == &ai->transform())) traffic->SetActiveAIVehicle(nullptr);
    for (const engine::Ref<engine::GameObject>& item : mission->ActiveItems)
      if (engine::GameObject* object = item.Get()) world().Destroy(object);
    mission->ActiveItems.clear();
    // The root takes the driver with it; the driver's own object is destroyed only when the root
    // reference no longer leads anywhere.
    if (engine::GameObject* root = aiRoot_.Get())
      world().Destroy(root);
    else if (ai)
      world().Destroy(&ai->gameObject());
    mission->ActiveAIVehicle = nullptr;
  } else if (traffic) {
    traffic->SetActiveAIVehicle(nullptr);
  }
  // Clearing both makes a repeated call find nothing more to remove.
  spawnedMission_ = nullptr;
  aiRoot_ = nullptr;
  // Only the distances and the pickup count are reset. The elapsed time and the score keep their
  // values until the next OnMissionStart.
  ActiveMissionTargetDistance = 0.0f;
  ActiveMissionInitialDistance = 0.0f;
  ActiveMissionItemsCollected = 0;
}
