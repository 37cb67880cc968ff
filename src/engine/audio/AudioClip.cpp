/*
 * Builds immutable clips from interleaved samples and reads single samples back as floats. Both
 * factories check their input through Valid before creating anything, then move the samples into
 * the one vector that matches the format. The other vector stays empty, which is why Sample must
 * look at the format before indexing.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
// Counting starts at 1, so a new clip's id differs from the 0 a clip holds before it is assigned.
uint64_t NextClipId() {
  static uint64_t next = 1;
  return next++;
}
}  // namespace

bool AudioClip::Valid(const std::string& name, size_t samples, int channels, int sampleRate) {
  if (channels != 1 && channels != 2) {
    Log::Error("Audio clip \"" + name + "\": " + std::to_string(channels) + " channels (only mono or stereo)");
    return false;
  }
  if (sampleRate < 1000 || sampleRate > 192000) {
    Log::Error("Audio clip \"" + name + "\": sample rate " + std::to_string(sampleRate) + " Hz is out of range");
    return false;
  }
  // The channel count was checked above, so this cannot divide by zero. Five samples in stereo are
  // refused; an empty vector passes and makes a clip of zero frames.
  if (samples % static_cast<size_t>(channels) != 0) {
    Log::Error("Audio clip \"" + name + "\": " + std::to_string(samples) + " samples is not a whole number of frames");
    return false;
  }
  return true;
}

AudioClipPtr AudioClip::FromFloat(std::string name, std::vector<float> samples, int channels, int sampleRate) {
  if (!Valid(name, samples.size(), channels, sampleRate)) return nullptr;
  // The constructor is private, so std::make_shared could not call it.
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->format_ = Format::Float32;
  clip->channels_ = channels;
  clip->sampleRate_ = sampleRate;
  // Must come before the move below, which takes the samples out of the vector being counted.
  clip->frames_ = static_cast<int64_t>(samples.size() / channels);
  clip->floats_ = std::move(samples);
  clip->id_ = NextClipId();
  return clip;
}

AudioClipPtr AudioClip::FromInt16(std::string name, std::vector<int16_t> samples, int channels, int sampleRate) {
  if (!Valid(name, samples.size(), channels, sampleRate)) return nullptr;
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->format_ = Format::Int16;
  clip->channels_ = channels;
  clip->sampleRate_ = sampleRate;
  clip->frames_ = static_cast<int64_t>(samples.size() / channels);
  clip->shorts_ = std::move(samples);
  clip->id_ = NextClipId();
  return clip;
}

// Out-of-range frames or channels read as silence, so callers may run past either end of the clip.
float AudioClip::Sample(int64_t frame, int channel) const {
  if (frame < 0 || frame >= frames_ || channel < 0 || channel >= channels_) return 0.0f;
  // Frame 3, channel 1 of a stereo clip is index 3 * 2 + 1 = 7.
  const size_t i = static_cast<size_t>(frame) * channels_ + channel;
  // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
  return format_ == Format::Float32 ? floats_[i] : shorts_[i] / 32768.0f;
}

}  // namespace engine
