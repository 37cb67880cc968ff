/*
 * Handles what happens to a traffic car when something hits it, and blinks its hazard lights. A
 * hit by the player or a mission vehicle can knock the car off its lane and hand it to physics;
 * other vehicle contacts give sparks and a sound. Setup must run first, because it supplies the
 * car data and lamp objects used by the rest. ImpactCooldown, counted down in Update, spaces the
 * contacts out.
 */
#include "traffic/AICarHandler.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "missions/MissionManager.h"
#include "traffic/NavAgentTest.h"
#include "vehicles/VehicleManager.h"

void AICarHandler::Setup(engine::RigidBody* NewRigidbody, TrafficLaneManager::CarData* NewCarData,
                         engine::Transform* InHazardLightsOff, engine::Transform* InHazardLightsOn) {
  SelfRigidbody = NewRigidbody;
  SelfCarData = NewCarData;
  HazardLights_Enabled = InHazardLightsOn;
  HazardLights_Disabled = InHazardLightsOff;
  // Both lamp objects share this place, so it has to be read while the unlit one is still in its
  // original position.
  if (HazardLights_Disabled) HLOrigPos = HazardLights_Disabled->LocalPosition();
  ImpactCooldown = 0.0f;
}

// Exactly one of the two lamp objects sits at HLOrigPos while the other is at HLMovedPos; swapping
// them is the whole blink.
void AICarHandler::ShowLit(bool lit) {
  if (HazardLights_Enabled) HazardLights_Enabled->SetLocalPosition(lit ? HLOrigPos : HLMovedPos);
  if (HazardLights_Disabled) HazardLights_Disabled->SetLocalPosition(lit ? HLMovedPos : HLOrigPos);
}

void AICarHandler::SetHazardLights(bool DoEnable) {
  IsHazardLightsEnabled = DoEnable;
  if (!DoEnable) ImpactCooldown = 0.0f;
  ShowLit(DoEnable);
}

void AICarHandler::UpdateHazardLights() {
  const float DeltaTime = time().deltaTime;
  if (IsHazardLightsEnabled) {
    // Flips after each half second, so a full on and off cycle takes about one second.
    if (TimeSinceHLChange < 0.5f) {
      TimeSinceHLChange += DeltaTime;
    } else {
      IsHLEnabled = !IsHLEnabled;
      ShowLit(IsHLEnabled);
      TimeSinceHLChange = 0.0f;
    }
  } else if (IsHLEnabled) {
    // Runs once after the lights are switched off in a lit phase, so the next blinking starts from
    // the unlit state.
    IsHLEnabled = false;
    ShowLit(false);
  }
  // The cool-down runs down whatever the lights do: a car that made one
  // sound on its lane still reacts to the next contact (a knock-off included).
  if (ImpactCooldown > 0.0f) ImpactCooldown = ImpactCooldown > DeltaTime ? ImpactCooldown - DeltaTime : 0.0f;
}

void AICarHandler::Update() { UpdateHazardLights(); }

void AICarHandler::OnCollisionEnter(const engine::Collision& collision) {
  if (ImpactCooldown > 0.0f) return;
  TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  if (!traffic || !SelfCarData || !collision.gameObject) return;
  // The collider's own object or its body's object may carry the vehicle's layer.
  auto inMask = [&](engine::LayerMask mask) {
    if (mask & engine::Layers::Bit(collision.gameObject->Layer())) return true;
    return collision.rigidBody && (mask & engine::Layers::Bit(collision.rigidBody->gameObject().Layer()));
  };
  // The three classes exclude each other, with the player first, then mission vehicles, then
  // traffic.
  const bool player = inMask(traffic->PlayerLayer);
  const bool mission = !player && inMask(traffic->DynamicAILayer);
  const bool car = !player && !mission && inMask(traffic->AILayer);

  if ((player || mission) && SelfCarData->IsOnRoad && traffic->CarsStopWhenHit) {
    // Clearing this makes the knock-off happen once; later hits on the same car go on to the
    // sparks and sound below.
    SelfCarData->IsOnRoad = false;
    SetHazardLights(true);
    if (SelfRigidbody) {
      // From here gravity and collisions move the body.
      SelfRigidbody->SetKinematic(false);
      SelfRigidbody->SetUseGravity(true);
    }
    if (player) {
      if (VehicleManager::Instance) VehicleManager::Instance->RestoreLastPlayerVelocities();
    } else {
      MissionManager* missions = MissionManager::Instance;
      MissionData* mission = missions ? missions->GetMissionData() : nullptr;
      if (mission && mission->ActiveAIVehicle) mission->ActiveAIVehicle->RestoreLastVelocities();
      if (SelfRigidbody) SelfRigidbody->SetMass(1000.0f);
    }
    if (SelfRigidbody) SelfRigidbody->SetInterpolate(true);
    // Leaves before the cool-down is set, so the next contact is handled without a wait.
    return;
  }
  if (!player && !mission && !car) return;

  // The closing speed chooses the effects. At 36 there are sparks and HitSound at volume 0.9; at
  // 12, sparks and SmallHitSound at 0.8; at 3, no sparks, and 0.2 is raised to 0.3.
  const float s = collision.relativeVelocity.Length();
  // Without a contact point the car's own position serves instead.
  const engine::Vec3 at = collision.ContactCount() > 0 ? collision.GetContact(0).point : transform().Position();
  if (s >= 10.0f) traffic->ActivateSparkAt(at);
  if (engine::AudioSource* source = traffic->HitSource) {
    if (s >= 30.0f)
      source->PlayOneShot(traffic->HitSound, engine::Clamp(s / 40.0f, 0.3f, 2.0f));
    else
      source->PlayOneShot(traffic->SmallHitSound, engine::Clamp(s / 15.0f, 0.3f, 1.0f));
    source->SetPitch(engine::Random::Shared().Range(0.9f, 1.1f));
    source->transform().SetPosition(at);
  }
  // Contacts in the next 0.1 s are ignored, which keeps a scraping car from restarting the sound
  // on each one.
  ImpactCooldown = 0.1f;
}
