#include "traffic/AICarHandler.h"

void AICarHandler::Setup(engine::RigidBody* NewRigidbody, TrafficLaneManager::CarData* NewCarData,
                         engine::Transform* InHazardLightsOff, engine::Transform* InHazardLightsOn) {
  SelfRigidbody = NewRigidbody;
  SelfCarData = NewCarData;
  HazardLights_Disabled = InHazardLightsOff;
  HazardLights_Enabled = InHazardLightsOn;
}
void AICarHandler::SetHazardLights(bool DoEnable) { IsHazardLightsEnabled = DoEnable; }
void AICarHandler::UpdateHazardLights() {}
void AICarHandler::Update() {}
void AICarHandler::OnCollisionEnter(const engine::Collision& collision) {}
