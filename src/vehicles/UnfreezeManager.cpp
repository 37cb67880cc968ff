#include "vehicles/UnfreezeManager.h"

UnfreezeManager* UnfreezeManager::Instance = nullptr;

void UnfreezeManager::Awake() { Instance = this; }

void UnfreezeManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UnfreezeManager::PopulateList() {}
void UnfreezeManager::HideAllPhysicalObjects() {}
void UnfreezeManager::ShowAllPhysicalObjects() {}
