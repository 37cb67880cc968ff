#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderLists.h"

namespace engine {

// Joins the light to the render list of lights on enable, leaves on disable.
void Light::OnEnable() { JoinRenderList(*this, listed_, &RenderLists::lights); }

void Light::OnDisable() { listed_.Leave(); }

}  // namespace engine
