// ScreenTint: a full-screen colour laid over the 3D scene while its object
// is active and the component enabled — the murky blue when the camera is
// under water, a red flash on a crash. Drawn after every camera and before
// the UI, with alpha blending.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Membership.h"
#include "engine/core/Math.h"

namespace engine {

class ScreenTint : public Component {
 public:
  ScreenTint() = default;
  explicit ScreenTint(const Color& c) : color(c) {}
  Color color{0.1f, 0.3f, 0.45f, 0.55f};

  void OnEnable() override;
  void OnDisable() override;
  unsigned Phases() const override { return 0; }

 private:
  friend class RenderSystem;
  ListMembership<ScreenTint> listed_;
};

}  // namespace engine
