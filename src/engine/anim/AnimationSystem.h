// AnimationSystem: evaluates every enabled Animator once per frame, in the
// world's animation step (after the physics has placed the drawn bodies and
// before LateUpdate). Install one per world; animators find it there.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace engine {

class Animator;
class World;

class AnimationSystem : public EngineSystem {
 public:
  static AnimationSystem* Install(World& world);

  void Animate(World& world) override;
  // After the physics system's drawn-pose interpolation (-50).
  int Order() const override { return 10; }

  void Register(Animator& animator);
  void Unregister(Animator& animator);
  size_t AnimatorCount() const { return animators_.size(); }

 private:
  std::vector<Animator*> animators_;
  std::vector<Animator*> pass_;  // the frame's walk, kept to avoid allocating
};

}  // namespace engine
