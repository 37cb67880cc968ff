/*
 * Registers the listener with the world's audio system while enabled; without a system both calls
 * do nothing.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {

void AudioListener::OnEnable() {
  if (auto* s = world().GetSystem<AudioSystem>()) s->AddListener(this);
}

void AudioListener::OnDisable() {
  if (auto* s = world().GetSystem<AudioSystem>()) s->RemoveListener(this);
}

}  // namespace engine
