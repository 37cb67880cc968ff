#include "vehicles/UnfreezeManager.h"

#include "engine/core/GameObject.h"
#include "vehicles/UnfreezeOnCollision.h"

UnfreezeManager* UnfreezeManager::Instance = nullptr;

void UnfreezeManager::Awake() { Instance = this; }

void UnfreezeManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UnfreezeManager::PopulateList() {
  UnfreezeRigidbodies = gameObject().GetComponentsInChildren<UnfreezeOnCollision>(true);
}

void UnfreezeManager::HideAllPhysicalObjects() {
  for (UnfreezeOnCollision* u : UnfreezeRigidbodies)
    if (u) u->Hide();
}

void UnfreezeManager::ShowAllPhysicalObjects() {
  for (UnfreezeOnCollision* u : UnfreezeRigidbodies)
    if (u) u->Show();
}
