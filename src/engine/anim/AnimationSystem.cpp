/*
 * Keeps a list of raw animator pointers, joined and left through Register and Unregister, and
 * evaluates the active ones with the world's frame time.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"

namespace engine {

AnimationSystem& AnimationSystem::Install(World& world, const Options&) {
  return world.InstallSystem<AnimationSystem>([] { return std::make_unique<AnimationSystem>(); });
}

void AnimationSystem::Register(Animator& animator) {
  // A second registration is ignored, or the animator would be evaluated twice a frame.
  if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) animators_.push_back(&animator);
}

void AnimationSystem::Unregister(Animator& animator) { std::erase(animators_, &animator); }

void AnimationSystem::Animate(World& world) {
  const float dt = world.time().deltaTime;
  // A listener may switch an animator off during the pass: walk a copy.
  pass_ = animators_;
  // The pointer is looked up in the live list before it is used, because an animator unregistered
  // during the pass may already be gone.
  for (Animator* a : pass_)
    if (std::find(animators_.begin(), animators_.end(), a) != animators_.end() && a->IsActiveAndEnabled())
      a->Evaluate(dt);
}

}  // namespace engine
