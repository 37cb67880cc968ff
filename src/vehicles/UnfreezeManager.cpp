/*
 * Gathers the props under this object and under the registered roots into one list, then passes
 * hide, show and reset requests on to its non-null entries. Those requests reach only what the
 * last PopulateList call collected, so the list must be rebuilt after PropRoots changes.
 */
#include "vehicles/UnfreezeManager.h"

#include "engine/core/GameObject.h"
#include "vehicles/UnfreezeOnCollision.h"

UnfreezeManager* UnfreezeManager::Instance = nullptr;

void UnfreezeManager::Awake() { Instance = this; }

void UnfreezeManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UnfreezeManager::PopulateList() {
  UnfreezeRigidbodies.clear();
  auto collect = [this](const engine::GameObject& root) {
    for (UnfreezeOnCollision* u : root.GetComponentsInChildren<UnfreezeOnCollision>(true))
      UnfreezeRigidbodies.emplace_back(u);
  };
  collect(gameObject());
  for (const engine::Ref<engine::GameObject>& root : PropRoots)
    if (root && root.Get() != &gameObject()) collect(*root);
}

void UnfreezeManager::HideAllPhysicalObjects() {
  for (const engine::Ref<UnfreezeOnCollision>& u : UnfreezeRigidbodies)
    if (u) u->Hide();
}

void UnfreezeManager::ShowAllPhysicalObjects() {
  for (const engine::Ref<UnfreezeOnCollision>& u : UnfreezeRigidbodies)
    if (u) u->Show();
}

// Passing false makes a prop that was not knocked over return at once.
void UnfreezeManager::ResetAllPhysicalObjects() {
  for (const engine::Ref<UnfreezeOnCollision>& u : UnfreezeRigidbodies)
    if (u) u->ResetObj(false);
}
