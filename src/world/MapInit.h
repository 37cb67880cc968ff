// MapInit: sits on a map scene's root and, when the scene starts, puts the
// map's root object into its slot of the game manager's list of maps, so the
// game can switch maps by activating one root and deactivating the others.
// The game manager points MapObjectsTarget at its list when it is created.
#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

class MapInit : public engine::Component {
 public:
  int MapId = 0;
  engine::GameObject* MapObject = nullptr;

  // The list Start writes into (the game manager's MapObjects); grown as needed.
  static std::vector<engine::GameObject*>* MapObjectsTarget;

  void Start() override;
  unsigned Phases() const override { return 0; }
};
