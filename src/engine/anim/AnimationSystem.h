// AnimationSystem: evaluates every enabled Animator once per frame, in the
// world's animation step (after the physics has placed the drawn bodies and
// before LateUpdate). Install one per world; animators find it there.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/SystemOrder.h"

namespace engine {

class Animator;
class World;

struct AnimationOptions {};

class AnimationSystem : public EngineSystem {
 public:
  using Options = AnimationOptions;
  // The world's animation system (the one already installed, or a new one).
  static AnimationSystem& Install(World& world, const Options& options = {});

  void Animate(World& world) override;
  // After the physics system has drawn its interpolated poses.
  int Order() const override { return system_order::kAnimation; }

  void Register(Animator& animator);
  void Unregister(Animator& animator);
  size_t AnimatorCount() const { return animators_.size(); }

 private:
  std::vector<Animator*> animators_;
  std::vector<Animator*> pass_;  // the frame's walk, kept to avoid allocating
};

}  // namespace engine
