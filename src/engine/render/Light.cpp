#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

void Light::OnEnable() {
  registeredIn_ = &world();
  RenderRegistry::Add(RenderRegistry::For(*registeredIn_).lights, this, registryIndex_);
}

void Light::OnDisable() {
  if (registeredIn_)
    RenderRegistry::Remove(RenderRegistry::For(*registeredIn_).lights, this, registryIndex_, IndexOf);
  registeredIn_ = nullptr;
}

Light::~Light() { OnDisable(); }

}  // namespace engine
