#include "vehicles/VehicleHandler.h"

#include "vehicles/BikeControl.h"

void VehicleHandler::Awake() {}
void VehicleHandler::Start() {}
void VehicleHandler::Update() {}
void VehicleHandler::ResetVehicle() {}
void VehicleHandler::FlipVehicle() {}
void VehicleHandler::RepairVehicle() {}
float VehicleHandler::GetSpeed() const { return 0.0f; }
float VehicleHandler::GetRollDegrees() const { return 0.0f; }
float VehicleHandler::GetPitchDegrees() const { return 0.0f; }
float VehicleHandler::GetFixedDegrees(float Angle) { return BikeControl::FixDegrees(Angle); }
