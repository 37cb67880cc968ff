/*
 * Turns play, pause and stop requests into voices run by the audio system. The source owns the
 * voice list: at most one main voice, kept at the front, and one-shots behind it. A source is
 * tracked by the system while it has voices, so code that empties the list also untracks it.
 * Voices are added only once the system has been found, which lets the stopping code use system_
 * without a check. Volume, pitch and distance setters only store values; the system picks them up
 * at its next refresh.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

AudioSource::~AudioSource() {
  if (system_ && !voices_.empty()) {
    for (const Voice& v : voices_) system_->StopVoice(*this, v.id);
    voices_.clear();
    system_->Untrack(*this);
  }
}

// The lookup is repeated until it succeeds, so a system installed later is still found; after that
// the pointer is cached.
AudioSystem* AudioSource::System() {
  if (!system_) {
    system_ = world().GetSystem<AudioSystem>();
    if (!system_) {
      static bool logged = false;
      if (!logged) Log::Warning("Audio: no audio system in this world; sources stay silent");
      logged = true;
    }
  }
  return system_;
}

bool AudioSource::CanPlay(const char* what) {
  if (!IsActiveAndEnabled()) {
    if (warnedDisabled_) return false;
    warnedDisabled_ = true;
    Log::Warning(std::string("Audio: ") + what + " on the disabled source of \"" + gameObject().Name() +
                 "\" is ignored (said once per source)");
    return false;
  }
  return System() != nullptr;
}

void AudioSource::SetClip(AudioClipPtr clip) {
  if (clip == clip_) return;
  // Must run before the clip is replaced. Passing the clip already set returns earlier and does
  // not interrupt it.
  StopMainVoice();
  clip_ = std::move(clip);
}

void AudioSource::StopMainVoice() {
  auto it = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.oneShot; });
  if (it == voices_.end()) return;
  system_->StopVoice(*this, it->id);
  voices_.erase(it);
  // One-shots still playing keep the source tracked and its pause state unchanged.
  if (voices_.empty()) {
    paused_ = false;
    system_->Untrack(*this);
  }
}

void AudioSource::Play() {
  if (!CanPlay("Play")) return;
  // Happens before the clip check, so Play with no clip still ends an earlier main voice.
  StopMainVoice();
  paused_ = false;
  if (!clip_) return;
  // A restart resumes the one-shots too.
  if (!voices_.empty()) system_->Refresh(*this);
  uint32_t id = system_->StartVoice(*this, clip_, 1.0f, loop_);
  // An id of 0 means no voice was started, so nothing is recorded.
  if (!id) return;
  voices_.insert(voices_.begin(), Voice{id, clip_, 1.0f, false});
  system_->Track(*this);
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
  if (!clip || !CanPlay("PlayOneShot")) return;
  // Written as a negated test so that NaN becomes 0 along with negative values.
  if (!(volumeScale >= 0.0f)) volumeScale = 0.0f;
  volumeScale = std::min(volumeScale, kMaxVolume);
  // The new voice takes the source's pause state: a one-shot requested while paused waits for
  // UnPause.
  uint32_t id = system_->StartVoice(*this, clip, volumeScale, false);
  if (!id) return;
  voices_.push_back(Voice{id, clip, volumeScale, true});
  system_->Track(*this);
}

void AudioSource::Stop() {
  paused_ = false;
  if (voices_.empty()) return;
  for (const Voice& v : voices_) system_->StopVoice(*this, v.id);
  voices_.clear();
  system_->Untrack(*this);
}

void AudioSource::Pause() {
  if (voices_.empty() || paused_) return;
  paused_ = true;
  // Pushes the pause to the backend at once instead of waiting for the next frame.
  system_->Refresh(*this);
}

void AudioSource::UnPause() {
  if (voices_.empty() || !paused_) return;
  paused_ = false;
  system_->Refresh(*this);
}

bool AudioSource::IsPlaying() const { return !voices_.empty() && !paused_; }

float AudioSource::PlaybackTime() const {
  for (const Voice& v : voices_)
    if (!v.oneShot) return static_cast<float>(system_->VoiceTime(v.id));
  return 0.0f;
}

void AudioSource::SetVolume(float volume) {
  if (std::isnan(volume)) return;
  volume_ = std::clamp(volume, 0.0f, kMaxVolume);
}

void AudioSource::SetPitch(float pitch) {
  if (std::isnan(pitch)) return;
  pitch_ = std::clamp(pitch, kMinPitch, kMaxPitch);
}

void AudioSource::SetSpatialBlend(float blend) {
  if (!std::isnan(blend)) spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
}

void AudioSource::SetMinDistance(float d) {
  // NaN fails this test too. The distance must stay above zero because the fall-off divides by a
  // distance limited to at least this value.
  if (d > 0.0f) minDistance_ = d;
}

void AudioSource::SetMaxDistance(float d) {
  if (d > 0.0f) maxDistance_ = d;
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

// If OnDisable has already stopped the source, the voice list is empty and this does nothing.
void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
