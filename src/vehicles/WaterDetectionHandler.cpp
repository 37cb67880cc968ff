#include "vehicles/WaterDetectionHandler.h"

void WaterDetectionHandler::ResetState() { IsInWater = false; }
void WaterDetectionHandler::OnTriggerEnter(engine::Collider& other) {}
void WaterDetectionHandler::OnTriggerExit(engine::Collider& other) {}
