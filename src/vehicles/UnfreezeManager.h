// UnfreezeManager: knows every tumbling prop of the scene and hides, shows or
// lists them on request (the game flow calls it as maps come in and levels
// are entered and left).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}
class UnfreezeOnCollision;

class UnfreezeManager : public engine::Component {
 public:
  // The newest unfreeze manager wins.
  static UnfreezeManager* Instance;

  std::vector<engine::Ref<UnfreezeOnCollision>> UnfreezeRigidbodies;
  // Where else props are looked for: the maps are scenes of their own, so
  // each map's root is handed over as the map comes in.
  std::vector<engine::Ref<engine::GameObject>> PropRoots;

  // Every prop below this object and below the prop roots.
  void PopulateList();
  void HideAllPhysicalObjects();
  void ShowAllPhysicalObjects();
  // Every prop knocked over goes back, frozen, to where it stood.
  void ResetAllPhysicalObjects();

  void Awake() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }
};
