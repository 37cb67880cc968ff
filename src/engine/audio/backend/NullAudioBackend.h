// NullAudioBackend: plays nothing but keeps every voice's clock, so sources
// finish and report IsPlaying exactly as they would with sound. Used for
// headless runs and as the fallback when no device can be opened.
#pragma once

#include <unordered_map>

#include "engine/audio/backend/AudioBackend.h"

namespace engine {

class NullAudioBackend : public AudioBackend {
 public:
  std::string Name() const override { return "null"; }
  bool IsRealtime() const override { return false; }
  VoiceId Play(const AudioClipPtr& clip, const VoiceParams& params) override;
  void Update(VoiceId voice, const VoiceParams& params) override;
  void Stop(VoiceId voice) override { voices_.erase(voice); }
  bool IsDone(VoiceId voice) const override;
  double Time(VoiceId voice) const override;
  void Advance(double seconds) override;

 private:
  struct Voice {
    double length = 0;  // seconds
    double time = 0;
    VoiceParams params;
  };
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
};

}  // namespace engine
