#include "engine/render/ScreenTint.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

void ScreenTint::OnEnable() {
  registeredIn_ = &world();
  RenderRegistry::Add(RenderRegistry::For(*registeredIn_).tints, this, registryIndex_);
}

void ScreenTint::OnDisable() {
  if (registeredIn_)
    RenderRegistry::Remove(RenderRegistry::For(*registeredIn_).tints, this, registryIndex_, IndexOf);
  registeredIn_ = nullptr;
}

ScreenTint::~ScreenTint() { OnDisable(); }

}  // namespace engine
