/*
 * Limits a group's own volume and pitch, and combines them with those of its ancestors by walking
 * the parent chain on each call, so a change to a parent needs no notice to its children.
 */
#include "engine/audio/AudioMixerGroup.h"

#include <cmath>

namespace engine {

void AudioMixerGroup::SetVolumeDb(float db) {
  if (std::isnan(db)) return;
  volumeDb_ = db < kSilentDb ? kSilentDb : (db > kMaxDb ? kMaxDb : db);
}

void AudioMixerGroup::SetPitch(float pitch) {
  if (std::isnan(pitch)) return;
  pitch_ = pitch < kMinPitch ? kMinPitch : (pitch > kMaxPitch ? kMaxPitch : pitch);
}

// Decibels add while gains multiply: -20 dB under a parent at -20 dB gives 0.1 * 0.1 = 0.01. One
// silent group anywhere up the chain makes the result exactly zero.
float AudioMixerGroup::EffectiveGain() const {
  float gain = 1.0f;
  for (const AudioMixerGroup* g = this; g; g = g->parent_.get()) {
    if (g->volumeDb_ <= kSilentDb) return 0.0f;
    gain *= std::pow(10.0f, g->volumeDb_ / 20.0f);
  }
  return gain;
}

float AudioMixerGroup::EffectivePitch() const {
  float pitch = 1.0f;
  for (const AudioMixerGroup* g = this; g; g = g->parent_.get()) pitch *= g->pitch_;
  return pitch;
}

}  // namespace engine
