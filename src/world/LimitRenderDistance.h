// LimitRenderDistance: on a camera; gives each listed layer its own draw
// distance (beyond it, objects on that layer are not drawn).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Camera;
}

// The draw distance of one named layer, in metres.
struct LayerRenderLimitData {
  std::string LayerName;
  float RenderDistance = 200.0f;
};

class LimitRenderDistance : public engine::Component {
 public:
  engine::Camera* SelfCamera = nullptr;
  std::vector<LayerRenderLimitData> RenderLimitData;  // a later entry for the same layer wins

  void Awake() override;
  unsigned Phases() const override { return 0; }
};
