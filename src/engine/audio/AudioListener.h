// AudioListener: marks the ears of the scene, normally on the camera. The
// audio system hears 3D sources from the first enabled listener's position
// and facing; with none, from the world origin looking down +Z.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  unsigned Phases() const override { return 0; }
};

}  // namespace engine
