/*
 * Spins and bobs a pickup's visible part each frame, dims its beam as the bike nears, and takes
 * the pickup away when something on the player's layer enters its trigger. Enabling it captures
 * the resting position and the beam's full alpha, which the per-frame fade then works from.
 */
#include "missions/CollectableHandler.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "missions/MissionManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/VehicleManager.h"

void CollectableHandler::OnEnable() {
  CachedPosition = transform().Position();
  if (BeamParticle) BeamParticleMaxAlpha = BeamParticle->startColor.a;
}

void CollectableHandler::Update() {
  const float dt = time().deltaTime;
  SpinRotationAmount += dt * RotationSpeed;
  // The bob slows towards its ends.
  YMovementAmount += (YMovingUp ? 1.0f : -1.0f) * dt * YMovementSpeed * (1.0f - std::fabs(YMovementAmount / 0.3f));
  // The turn comes at 0.25, short of the 0.3 where the slowing factor would reach zero: at 0.25 it
  // is still about 0.17, so the bob keeps moving.
  if (YMovementAmount >= 0.25f || YMovementAmount <= -0.25f) YMovingUp = YMovementAmount <= -0.25f;
  if (MovableObject) {
    MovableObject->SetLocalEulerAngles({0.0f, SpinRotationAmount, 0.0f});
    MovableObject->SetLocalPosition(engine::Vec3::Up() * YMovementAmount);
  }
  if (BeamParticle) {
    // Invisible when the bike is on it, full from 200 m away.
    VehicleData* bike = VehicleManager::Instance ? VehicleManager::Instance->GetActiveVehicle() : nullptr;
    // Without a bike this stands, and the beam shows at full strength.
    float d = 200.0f;
    if (bike && bike->SelfRigidbody)
      d = engine::Vec3::Distance(bike->SelfRigidbody->transform().Position(), CachedPosition);
    else if (bike && bike->Container)
      d = engine::Vec3::Distance(bike->Container->transform().Position(), CachedPosition);
    BeamParticle->startColor.a = std::min(d / 200.0f, 1.0f) * BeamParticleMaxAlpha;
  }
}

void CollectableHandler::OnTriggerEnter(engine::Collider& other) {
  const TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  // Once collected, the pickup is inactive, so another collider of the bike cannot count it twice.
  if (!traffic || !gameObject().ActiveSelf()) return;
  if (!(traffic->PlayerLayer & engine::Layers::Bit(other.gameObject().Layer()))) return;
  if (MissionManager::Instance) MissionManager::Instance->OnCollectableCollected();
  gameObject().SetActive(false);
}
