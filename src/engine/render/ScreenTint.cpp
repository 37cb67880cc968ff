/*
 * Keeps an enabled tint in the world's tints list, through its own membership, until it is
 * disabled.
 */
#include "engine/render/ScreenTint.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderLists.h"

namespace engine {

void ScreenTint::OnEnable() { JoinRenderList(*this, listed_, &RenderLists::tints); }

void ScreenTint::OnDisable() { listed_.Leave(); }

}  // namespace engine
