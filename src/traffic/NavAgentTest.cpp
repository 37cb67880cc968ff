#include "traffic/NavAgentTest.h"

void NavAgentTest::Awake() { MaxSpeed = LowMaxSpeed; }
void NavAgentTest::Update() {}
void NavAgentTest::FixedUpdate() {}
void NavAgentTest::OnCollisionEnter(const engine::Collision& collision) {}
void NavAgentTest::OnCollisionExit(const engine::Collision& collision) {}

void NavAgentTest::SetVehicleColour(engine::Color NewColour) {}
void NavAgentTest::RestoreLastVelocities() {}
void NavAgentTest::UpdateDestination() {}
float NavAgentTest::FixDegrees(float Input) { return Input; }

void NavAgentTest::VehicleInitialSetup() {}
void NavAgentTest::VehicleUpdate() {}
void NavAgentTest::UpdateRaycast() {}
void NavAgentTest::CalculateAIInputs() {}
void NavAgentTest::DoAIInputCalculations(engine::Vec3 FromPos, engine::Vec3 TargetPos, float& Distance) {
  Distance = 0.0f;
}
void NavAgentTest::CalculateAntiRoll() {}
void NavAgentTest::OnCrash() {}
