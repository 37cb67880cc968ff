// AudioBackend: the private contract between the audio system and whatever
// makes the sound (OpenAL Soft on a device, OpenAL Soft's loopback renderer
// for capture, or nothing at all). A voice is one clip playing; the system
// works out every voice's final gain, pitch and listener-relative direction
// each frame, so backends only apply them. Nothing outside engine/audio
// includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"

namespace engine {

struct VoiceParams {
  float gain = 1.0f;   // final linear gain (volume x mixer x distance), >= 0
  float pitch = 1.0f;  // final playback-rate factor, > 0
  bool loop = false;
  bool paused = false;
  // Panning: when `directional`, `direction` is the source's direction in the
  // listener's frame (x right, y up, z forward; unit length); otherwise centred.
  bool directional = false;
  Vec3 direction{0, 0, 1};
};

using VoiceId = uint32_t;  // 0 = no voice

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string Name() const = 0;
  // True when sound goes out in real time (a device), false when the frame
  // clock drives it (null, capture).
  virtual bool IsRealtime() const = 0;
  // Starts the clip from its beginning; 0 when no voice could be had.
  virtual VoiceId Play(const AudioClipPtr& clip, const VoiceParams& params) = 0;
  virtual void Update(VoiceId voice, const VoiceParams& params) = 0;
  // Stops at once and frees the voice.
  virtual void Stop(VoiceId voice) = 0;
  // A non-looping voice that has played to its end (the system then stops it).
  virtual bool IsDone(VoiceId voice) const = 0;
  // Seconds into the clip.
  virtual double Time(VoiceId voice) const = 0;
  // The frame's audio time has passed: clock-driven backends render or
  // advance by this much.
  virtual void Advance(double seconds) = 0;
  // Capture only: the mix rendered so far (interleaved stereo) and its rate.
  virtual const std::vector<float>* Captured() const { return nullptr; }
  virtual int CaptureRate() const { return 0; }
  virtual void Flush() {}
  // The capture file could not be written in full.
  virtual bool CaptureFailed() const { return false; }
};

}  // namespace engine
