/*
 * Trigger callbacks keep a touching flag, and the frame update turns it into one destruction per
 * stay in the water. Entry caps the speed and plays the splash; leaving, or being disabled, clears
 * both flags and the drag, which arms the component again.
 */
#include "vehicles/WaterCollisionHandler.h"

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"

void WaterCollisionHandler::Awake() { SelfRigidbody = gameObject().GetComponent<engine::RigidBody>(); }

void WaterCollisionHandler::VehicleResetWaterState() {
  IsTouchingWater = false;
  HasScriptTriggered = false;
  if (SelfRigidbody) {
    SelfRigidbody->SetDrag(0);
    SelfRigidbody->SetAngularDrag(0);
  }
}

void WaterCollisionHandler::OnDisable() { VehicleResetWaterState(); }

void WaterCollisionHandler::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().CompareTag("Water")) OnWaterCollisionEnter(other.gameObject().Name());
}

void WaterCollisionHandler::OnTriggerExit(engine::Collider& other) {
  if (other.gameObject().CompareTag("Water")) OnWaterCollisionExit();
}

void WaterCollisionHandler::OnWaterCollisionEnter(const std::string& DebugObjName) {
  IsTouchingWater = true;
  if (SelfRigidbody) {
    const engine::Vec3 v = SelfRigidbody->Velocity();
    // Keeps the direction and cuts the length: (0, 0, 20) becomes (0, 0, 5), while a speed of 5 or
    // less is left alone.
    if (v.Length() > 5.0f) SelfRigidbody->SetVelocity(v.Normalized() * 5.0f);
  }
  if (SoundManager::Instance) SoundManager::Instance->PlaySound(SoundManager::SoundList::WaterSplash, 1, 1, false);
}

void WaterCollisionHandler::OnWaterCollisionExit() { VehicleResetWaterState(); }

void WaterCollisionHandler::Update() {
  if (!ScreenManager::Instance || !ScreenManager::Instance->IsIngame()) return;
  if (!IsTouchingWater || HasScriptTriggered) return;
  if (SelfRigidbody) {
    SelfRigidbody->SetDrag(2);
    SelfRigidbody->SetAngularDrag(1.5f);
  }
  // Latched before the manager is told, so later frames in the same water stop at the check above.
  HasScriptTriggered = true;
  if (GameManager::Instance) GameManager::Instance->CarDestroyed();
}
