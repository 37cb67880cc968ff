/*
 * Simulates playback by arithmetic alone: Play files a voice under a fresh id, Advance moves the
 * clocks of unpaused voices, and IsDone and Time read them, treating an unknown id as finished at
 * time 0.
 */
#include "engine/audio/backend/NullAudioBackend.h"

#include <cmath>

namespace engine {

VoiceId NullAudioBackend::Play(const AudioClipPtr& clip, const VoiceParams& params) {
  if (!clip) return 0;
  VoiceId id = next_++;
  // Play answers 0 for a null clip, so the counter skips it.
  if (next_ == 0) next_ = 1;
  voices_[id] = Voice{clip->Length(), 0.0, params};
  return id;
}

void NullAudioBackend::Update(VoiceId voice, const VoiceParams& params) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.params = params;
}

bool NullAudioBackend::IsDone(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return true;
  return !it->second.params.loop && it->second.time >= it->second.length;
}

double NullAudioBackend::Time(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0.0 : it->second.time;
}

void NullAudioBackend::Advance(double seconds) {
  for (auto& [id, v] : voices_) {
    if (v.params.paused) continue;
    v.time += seconds * v.params.pitch;
    if (v.time >= v.length) {
      // Looping keeps the overshoot: 2.5 s in a 2 s clip becomes 0.5.
      if (v.params.loop && v.length > 0)
        v.time = std::fmod(v.time, v.length);
      else
        v.time = v.length;
    }
  }
}

}  // namespace engine
