#include "vehicles/Skidmarks.h"

Skidmarks* Skidmarks::Instance = nullptr;

void Skidmarks::Awake() { Instance = this; }

void Skidmarks::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Skidmarks::LateUpdate() {}

int Skidmarks::AddSkidMark(engine::Vec3 pos, engine::Vec3 normal, float intensity, int LastIndex, float width) {
  return -1;
}
