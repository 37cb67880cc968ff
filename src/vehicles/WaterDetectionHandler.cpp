/*
 * Turns trigger events with objects tagged Water into a flag that others can poll, and makes sure
 * the object has a body.
 */
#include "vehicles/WaterDetectionHandler.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

void WaterDetectionHandler::Awake() {
  if (!gameObject().GetComponent<engine::RigidBody>()) {
    auto* body = gameObject().AddComponent<engine::RigidBody>();
    // Kinematic and free of gravity, so the added body does not make the object fall or drift.
    body->SetKinematic(true);
    body->SetUseGravity(false);
  }
}

void WaterDetectionHandler::ResetState() { IsInWater = false; }

void WaterDetectionHandler::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().CompareTag("Water")) IsInWater = true;
}

void WaterDetectionHandler::OnTriggerExit(engine::Collider& other) {
  if (other.gameObject().CompareTag("Water")) IsInWater = false;
}
