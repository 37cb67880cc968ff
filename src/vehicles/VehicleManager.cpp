/*
 * Keeps one index into the vehicle catalogue and routes speed, distance, siren and recovery
 * requests to the entry it selects, through GetActiveVehicle. While in game, Update sums the speed
 * frame by frame and, about every ten frames, turns the sum into miles for the totals, the
 * per-vehicle save data and the label. FixedUpdate keeps the latest velocities for
 * RestoreLastPlayerVelocities to write back. After Start, a switch goes through OnVehicleChanged,
 * which stores the distance first, then swaps containers and records the choice. Pausing and
 * quitting store the distance as well.
 */
#include "vehicles/VehicleManager.h"

#include <cmath>

#include "audio/SoundManager.h"
#include "controls/CameraManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Label.h"
#include "game/GameManager.h"
#include "game/IngameLabelManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeControl.h"
#include "vehicles/BikeSelectionHandler.h"
#include "vehicles/SirenHandler.h"
#include "vehicles/VehicleHandler.h"
#include "vehicles/kit/CarDamage.h"

VehicleManager* VehicleManager::Instance = nullptr;

namespace {

// A saved number that is not a finite, non-negative value is damaged: it
// reads as 0 with one log line (and is overwritten by the next save).
float ReadSavedMeasure(const engine::PreferenceStore& prefs, const char* key) {
  const float v = prefs.GetFloat(key, 0.0f);
  // NaN fails isfinite and -3 fails the sign test, so both end in the warning; a missing key reads
  // as the default 0 and passes quietly.
  if (std::isfinite(v) && v >= 0.0f) return v;
  engine::Log::Warning(std::string("Saved \"") + key + "\" is not a distance or speed; starting it from 0");
  return 0.0f;
}

}  // namespace

void VehicleManager::Awake() {
  // The first manager to wake keeps the slot. OnDestroy clears it only for its holder, so
  // destroying a duplicate does not drop the one in use.
  if (!Instance) Instance = this;
}

void VehicleManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void VehicleManager::Start() {
  if (auto* prefs = world().GetSystem<engine::PreferenceStore>()) {
    TotalDriveDistance = ReadSavedMeasure(*prefs, "DriveDistance");
    topSpeedRecord = ReadSavedMeasure(*prefs, "TopSpeedRecord");
  }
  // The bike chosen last is the active one from the start, so the bike
  // selection opens on it (its confirm would otherwise replace the saved
  // choice with the first bike); a level's entry makes it live as before.
  const int saved = SaveDataManager::Instance ? SaveDataManager::Instance->PlayerAnalytics.LastSelectedVehicleID : 0;
  // Only the index is set here; no container is switched and nothing is saved. An id outside the
  // catalogue leaves the index as it was.
  if (saved >= 0 && saved < static_cast<int>(Vehicles.size())) ActiveVehicleId = saved;
}

VehicleData* VehicleManager::GetActiveVehicle() {
  if (Vehicles.empty()) return nullptr;
  // An id out of range falls back to the first entry, so null means an empty catalogue and nothing
  // else. The pointer leads into the vector and must not be kept across a change of its size.
  if (ActiveVehicleId < 0 || ActiveVehicleId >= static_cast<int>(Vehicles.size())) return &Vehicles.front();
  return &Vehicles[static_cast<size_t>(ActiveVehicleId)];
}

float VehicleManager::ActiveVehicleSpeed() {
  VehicleData* v = GetActiveVehicle();
  if (!v) return 0.0f;
  if (v->BikeScript) return v->BikeScript->Speed;
  if (v->CarScript) return v->CarScript->GetSpeed();
  return 0.0f;
}

VehicleManager::ActiveVehicleState VehicleManager::GetActiveVehicleState() {
  ActiveVehicleState s;
  VehicleData* v = GetActiveVehicle();
  if (!v) return s;
  // Taken from the entry's place in the vector, so it names the vehicle really used: with
  // ActiveVehicleId at 9 and four vehicles, this gives 0.
  s.Id = static_cast<int>(v - Vehicles.data());
  s.Name = v->BikeName;
  if (v->Container) s.Position = v->Container->transform().Position();
  s.SpeedMph = ActiveVehicleSpeed();
  s.Crashed = v->BikeScript && v->BikeScript->Crashed;
  s.Siren = v->ActiveSirenType;
  return s;
}

void VehicleManager::Update() {
  // With no ScreenManager the frame counts as in game. Off the in-game screen, the sum and the
  // frame counter keep their values and carry on later.
  if (ScreenManager::Instance && !ScreenManager::Instance->IsIngame()) return;
  VehicleData* v = GetActiveVehicle();
  if (!v) return;
  const float speed = ActiveVehicleSpeed();
  // Until the flush below converts it, this holds a sum of mph samples, one a frame, and not a
  // distance.
  DriveDistanceSinceLastFlush += speed;
  if (FramesSinceLastFlush % 2 == 0) UpdateSpeedLabel(speed);
  if (FramesSinceLastFlush >= 10) {
    // Dividing by 3600 gives miles per second, and the current deltaTime stands for the length of
    // every summed frame. Ten samples of 60 mph at 0.02 s make 600 / 3600 * 0.02 = 0.0033 miles,
    // the same as 60 mph held for 0.2 s.
    DriveDistanceSinceLastFlush = DriveDistanceSinceLastFlush / 60.0f / 60.0f * time().deltaTime;
    const float miles = DriveDistanceSinceLastFlush;
    TotalDriveDistance += miles;
    TotalDriveDistanceSession += miles;
    if (SaveDataManager* saves = SaveDataManager::Instance)
      if (ActiveVehicleId >= 0 && ActiveVehicleId < static_cast<int>(saves->PlayerVehicleData.size()))
        saves->PlayerVehicleData[static_cast<size_t>(ActiveVehicleId)].MilesDriven += miles;
    UpdateDriveDistanceLabel(engine::FormatNumber(TotalDriveDistance, "F2"));
    DriveDistanceSinceLastFlush = 0;
    FramesSinceLastFlush = 0;
  }
  // This also runs after the reset to 0, so the counter goes from 1 to 10 between flushes: ten
  // samples each, except for the first flush, which starts at 0 and takes eleven.
  ++FramesSinceLastFlush;
}

void VehicleManager::FixedUpdate() {
  VehicleData* v = GetActiveVehicle();
  if (!v || !v->SelfRigidbody) return;
  LastVelocity = v->SelfRigidbody->Velocity();
  LastAngularVelocity = v->SelfRigidbody->AngularVelocity();
}

void VehicleManager::OnApplicationPause(bool paused) { SaveDriveDistance(); }
void VehicleManager::OnApplicationQuit() { SaveDriveDistance(); }

void VehicleManager::LoadSavedVehicleSelection() {
  int id = SaveDataManager::Instance ? SaveDataManager::Instance->PlayerAnalytics.LastSelectedVehicleID : 0;
  // An empty catalogue skips this check; OnVehicleChanged then refuses the id with its own
  // warning.
  if (!Vehicles.empty() && (id < 0 || id >= static_cast<int>(Vehicles.size()))) {
    engine::Log::Warning("Saved vehicle " + std::to_string(id) + " is not in the catalogue; riding vehicle 0");
    id = 0;
  }
  OnVehicleChanged(id);
}

void VehicleManager::OnVehicleChanged(int NewVehicleId) {
  // Comes before the id check, so the distance is stored even when the new id is refused.
  SaveDriveDistance();
  if (NewVehicleId < 0 || NewVehicleId >= static_cast<int>(Vehicles.size())) {
    engine::Log::Warning("Selected player vehicle does not exist in the PlayerVehicles list!");
    return;
  }
  const int old = ActiveVehicleId;
  ActiveVehicleId = NewVehicleId;
  VehicleData& now = Vehicles[static_cast<size_t>(NewVehicleId)];
  if (old >= 0 && old < static_cast<int>(Vehicles.size())) {
    VehicleData& before = Vehicles[static_cast<size_t>(old)];
    // Off must come before on: when the active id is chosen again, as LoadSavedVehicleSelection
    // can do after Start, both names mean one container, and the reverse order would leave it
    // switched off.
    if (before.Container) before.Container->SetActive(false);
    if (before.Container && now.Container) {
      now.Container->transform().SetPosition(before.Container->transform().Position());
      now.Container->transform().SetRotation(before.Container->transform().Rotation());
    }
    if (now.Container) now.Container->SetActive(true);
    if (CameraManager::Instance) CameraManager::Instance->ActiveFollowTarget = now.Camera3rdPersonTransform;
  }
  if (TrafficLaneManager::Instance && now.Container)
    TrafficLaneManager::Instance->CachedActiveVehicle = &now.Container->transform();
  if (SaveDataManager* saves = SaveDataManager::Instance) {
    saves->PlayerAnalytics.LastSelectedVehicleID = NewVehicleId;
    saves->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
  }
}

void VehicleManager::SelectActiveBike() {
  OnVehicleChanged(BikeSelectionHandler::Instance ? BikeSelectionHandler::Instance->ActiveSelectedID : 0);
  SoundManager* sound = SoundManager::Instance;
  if (sound) sound->FadeOutAudio(SoundManager::SoundList::ShopMusic, true);
  ScreenManager* screens = ScreenManager::Instance;
  if (screens && screens->IsIngame()) {
    screens->SetScreen(ScreenType::Ingame, true, true);
    if (GameManager::Instance) GameManager::Instance->SetPausedState(false);
  } else {
    if (screens) screens->SetScreen(ScreenType::LevelSelect, true, true);
    if (sound) sound->FadeInAudio(SoundManager::SoundList::MenuMusic, 1.0f, 1.0f, true);
  }
  if (sound) sound->PlaySound(SoundManager::SoundList::ConfirmSelect, 1.0f, 0.75f, false);
}

void VehicleManager::SaveDriveDistance() {
  // Nothing is written while the counter is at 0, so the top speed and the vehicle data wait for
  // the first distance too.
  if (TotalDriveDistance <= 0) return;
  if (auto* prefs = world().GetSystem<engine::PreferenceStore>()) {
    engine::StoreResult r = prefs->SetFloat("DriveDistance", TotalDriveDistance);
    // Each step runs only if the one before it succeeded, so r still holds the first error when
    // the warning is logged. The saves further down run either way.
    if (r) r = prefs->SetFloat("TopSpeedRecord", topSpeedRecord);
    if (r) r = prefs->Flush();
    if (!r) engine::Log::Warning("The distance ridden could not be saved: " + r.error);
  }
  if (SaveDataManager* saves = SaveDataManager::Instance) {
    saves->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_VehicleData);
    saves->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
  }
}

std::string VehicleManager::SpeedLabelText(float Speed) { return engine::FormatNumber(Speed, "F0") + " mph"; }

void VehicleManager::UpdateSpeedLabel(float Speed) {
  if (!IngameSpeedometerLabel) return;
  IngameSpeedometerLabel->SetText(SpeedLabelText(Speed));
  // The record is taken from the speeds sent to the label, which Update does every other frame;
  // without a label it does not move.
  if (Speed > topSpeedRecord) topSpeedRecord = Speed;
}

void VehicleManager::UpdateDriveDistanceLabel(const std::string& Distance) {
  if (IngameTotalDriveDistanceLabel) IngameTotalDriveDistanceLabel->SetText(Distance + " miles");
}

void VehicleManager::RestoreLastPlayerVelocities() {
  VehicleData* v = GetActiveVehicle();
  if (!v || !v->SelfRigidbody) return;
  // One stored pair serves whichever vehicle is active, so after a switch it fits the new one only
  // once FixedUpdate has run.
  v->SelfRigidbody->SetVelocity(LastVelocity);
  v->SelfRigidbody->SetAngularVelocity(LastAngularVelocity);
}

const char* VehicleManager::SirenTypeName(SirenTypes Type) {
  switch (Type) {
    case SirenTypes::Stinger: return "Stinger";
    case SirenTypes::Wail: return "Wail";
    case SirenTypes::Yelp: return "Yelp";
    case SirenTypes::None: break;
  }
  return "None";
}

void VehicleManager::ChangeSirenType(SirenTypes Type) {
  VehicleData* v = GetActiveVehicle();
  if (!v) return;
  // The stinger source decides whether a vehicle has a siren at all. Without it any request turns
  // into None, so NextSiren stays at None there.
  if (!v->BikeScript || !v->BikeScript->BikeSounds.StingerSiren) {
    v->ActiveSirenType = SirenTypes::None;
    Type = SirenTypes::None;
  } else {
    v->ActiveSirenType = Type;
  }
  if (IngameLabelManager::Instance) IngameLabelManager::Instance->UpdateLabel(IngameLabelManager::LabelType::Siren, "");
  // Goes through the whole catalogue, so a siren left running on a vehicle switched away from
  // stops too.
  for (VehicleData& other : Vehicles) {
    if (!other.BikeScript) continue;
    BikeControl::BikeSound& s = other.BikeScript->BikeSounds;
    for (engine::AudioSource* siren : {s.StingerSiren, s.WailSiren, s.YelpSiren})
      if (siren) siren->Stop();
  }
  if (Type == SirenTypes::None) {
    if (v->Siren) v->Siren->SetSirenState(false);
    return;
  }
  if (!v->BikeScript) return;
  BikeControl::BikeSound& s = v->BikeScript->BikeSounds;
  engine::AudioSource* sound =
      Type == SirenTypes::Stinger ? s.StingerSiren : Type == SirenTypes::Wail ? s.WailSiren : s.YelpSiren;
  if (!sound) return;
  sound->Play();
  if (v->Siren) v->Siren->SetSirenState(true);
}

void VehicleManager::NextSiren() {
  VehicleData* v = GetActiveVehicle();
  if (!v) return;
  switch (v->ActiveSirenType) {
    case SirenTypes::None: ChangeSirenType(SirenTypes::Stinger); break;
    case SirenTypes::Stinger: ChangeSirenType(SirenTypes::Wail); break;
    case SirenTypes::Wail: ChangeSirenType(SirenTypes::Yelp); break;
    case SirenTypes::Yelp: ChangeSirenType(SirenTypes::None); break;
  }
}

bool VehicleManager::HasActiveVehicleGotSiren() {
  VehicleData* v = GetActiveVehicle();
  return v && v->BikeScript && v->BikeScript->BikeSounds.StingerSiren;
}

bool VehicleManager::IsActiveVehicleSirenOn() {
  // The left side has already shown the active vehicle to be non-null, so the right side can use
  // it unchecked.
  return HasActiveVehicleGotSiren() && GetActiveVehicle()->ActiveSirenType != SirenTypes::None;
}

void VehicleManager::FlipVehicle() {
  VehicleData* v = GetActiveVehicle();
  if (!v) return;
  // A car is righted where it lies, while a bike is recovered by restarting its level.
  if (v->CarScript) {
    v->CarScript->FlipVehicle();
    return;
  }
  if (!v->BikeScript) return;
  GameManager* game = GameManager::Instance;
  MissionManager* missions = MissionManager::Instance;
  if (!game) return;
  // Read before CleanupLevel, so the restart follows the mode in force when the flip was asked
  // for. It is true without a MissionManager, so the mission restart below uses missions only when
  // there is one.
  const bool freeRide = missions ? missions->IsActiveFreeplay : true;
  game->CleanupLevel();
  if (freeRide)
    game->StartLevel(game->ActiveMapID);
  else
    game->StartLevel(missions->ActiveModeId, missions->ActiveMissionId);
}

void VehicleManager::RepairVehicle() {
  VehicleData* v = GetActiveVehicle();
  if (v && v->CarScript && v->CarScript->SelfVehicleDamage) v->CarScript->SelfVehicleDamage->Repair();
}
