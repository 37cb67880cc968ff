// GRCamRotate: turns its object slowly about its local up axis, a fixed
// amount per frame (a menu backdrop's idle motion).
#pragma once

#include "engine/core/Component.h"

class GRCamRotate : public engine::Component {
 public:
  void Update() override;
  unsigned Phases() const override { return kUpdate; }
};
