// SirenHandler: the component on each vehicle that flashes its siren lights
// while the siren is on, every light on its own start/end/wait timing.
#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Light;
}

class SirenHandler : public engine::Component {
 public:
  bool SirenActive = false;
  std::vector<engine::Light*> SirenLights;
  // Parallel to SirenLights, in seconds (scene data).
  std::vector<float> SirenTimingsStart;
  std::vector<float> SirenTimingsEnd;
  std::vector<float> SirenTimingsWait;
  std::vector<float> SirenCounters;  // one per light, 0 at creation

  void SetSirenState(bool Active);

  void Awake() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }
};
