#include "vehicles/WaterDetectionHandler.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

void WaterDetectionHandler::ResetState() { IsInWater = false; }

void WaterDetectionHandler::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().CompareTag("Water")) IsInWater = true;
}

void WaterDetectionHandler::OnTriggerExit(engine::Collider& other) {
  if (other.gameObject().CompareTag("Water")) IsInWater = false;
}
