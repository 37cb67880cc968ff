// UnfreezeManager: knows every tumbling prop of the scene and hides, shows or
// lists them on request (scene-configured events call it).
#pragma once

#include <vector>

#include "engine/core/Component.h"

class UnfreezeOnCollision;

class UnfreezeManager : public engine::Component {
 public:
  // The newest unfreeze manager wins.
  static UnfreezeManager* Instance;

  std::vector<UnfreezeOnCollision*> UnfreezeRigidbodies;

  void PopulateList();
  void HideAllPhysicalObjects();
  void ShowAllPhysicalObjects();

  void Awake() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }
};
