#include "controls/AccelerometerManager.h"

AccelerometerManager* AccelerometerManager::Instance = nullptr;

void AccelerometerManager::Awake() { Instance = this; }

void AccelerometerManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void AccelerometerManager::Update() {}
void AccelerometerManager::SetCalibrationAngle() {}
engine::Vec3 AccelerometerManager::GetAngle(bool DoInstant) { return RawSmoothedAngle; }
