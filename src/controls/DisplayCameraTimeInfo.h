// DisplayCameraTimeInfo: a label that shows the local date and time, like the
// stamp of a dashboard camera.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class Label;
}

class DisplayCameraTimeInfo : public engine::Component {
 public:
  engine::Label* SelfLabel = nullptr;

  void Awake() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }
};
