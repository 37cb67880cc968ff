#include "vehicles/VehicleManager.h"

VehicleManager* VehicleManager::Instance = nullptr;

void VehicleManager::Awake() {
  if (!Instance) Instance = this;
}

void VehicleManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void VehicleManager::Start() {}
void VehicleManager::Update() {}
void VehicleManager::FixedUpdate() {}
void VehicleManager::OnApplicationPause(bool paused) {}
void VehicleManager::OnApplicationQuit() {}

VehicleData* VehicleManager::GetActiveVehicle() {
  if (ActiveVehicleId < 0 || ActiveVehicleId >= static_cast<int>(Vehicles.size())) return nullptr;
  return &Vehicles[static_cast<size_t>(ActiveVehicleId)];
}

void VehicleManager::LoadSavedVehicleSelection() {}
void VehicleManager::OnVehicleChanged(int NewVehicleId) {}
void VehicleManager::SelectActiveBike() {}
void VehicleManager::SaveDriveDistance() {}
void VehicleManager::UpdateSpeedLabel(float Speed) {}
void VehicleManager::UpdateDriveDistanceLabel(const std::string& Distance) {}
void VehicleManager::RestoreLastPlayerVelocities() {}
void VehicleManager::NextSiren() {}
void VehicleManager::ChangeSirenType(SirenTypes Type) {}
bool VehicleManager::IsActiveVehicleSirenOn() { return false; }
bool VehicleManager::HasActiveVehicleGotSiren() { return false; }
void VehicleManager::FlipVehicle() {}
void VehicleManager::RepairVehicle() {}
