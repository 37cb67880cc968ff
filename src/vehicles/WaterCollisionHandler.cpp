#include "vehicles/WaterCollisionHandler.h"

void WaterCollisionHandler::Awake() {}
void WaterCollisionHandler::Update() {}
void WaterCollisionHandler::OnTriggerEnter(engine::Collider& other) {}
void WaterCollisionHandler::OnTriggerExit(engine::Collider& other) {}
void WaterCollisionHandler::VehicleResetWaterState() {
  IsTouchingWater = false;
  HasScriptTriggered = false;
}
void WaterCollisionHandler::OnWaterCollisionEnter(const std::string& DebugObjName) {}
void WaterCollisionHandler::OnWaterCollisionExit() {}
