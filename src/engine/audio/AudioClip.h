// AudioClip: a piece of sound in memory — PCM samples (float or 16-bit),
// mono or stereo, at its own sample rate. Clips are immutable once made and
// shared by pointer between any number of sources; the audio backend uploads
// each one the first time it is played.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  enum class Format { Float32, Int16 };

  // Interleaved samples (L R L R … for stereo). Returns null, with one log
  // line, when the channel count is not 1 or 2, the rate is outside
  // 1,000–192,000 Hz, or the sample count is not a whole number of frames.
  static AudioClipPtr FromFloat(std::string name, std::vector<float> samples, int channels, int sampleRate);
  static AudioClipPtr FromInt16(std::string name, std::vector<int16_t> samples, int channels, int sampleRate);

  const std::string& Name() const { return name_; }
  Format SampleFormat() const { return format_; }
  int Channels() const { return channels_; }
  int SampleRate() const { return sampleRate_; }
  // Frames = samples per channel.
  int64_t Frames() const { return frames_; }
  double Length() const { return static_cast<double>(frames_) / sampleRate_; }
  // One sample as a float in [-1, 1], whatever the stored format.
  float Sample(int64_t frame, int channel) const;
  const std::vector<float>& FloatData() const { return floats_; }    // empty for Int16 clips
  const std::vector<int16_t>& Int16Data() const { return shorts_; }  // empty for Float32 clips
  // Unique per clip made in this run; backends key their uploads by it.
  uint64_t Id() const { return id_; }

 private:
  AudioClip() = default;
  static bool Valid(const std::string& name, size_t samples, int channels, int sampleRate);

  std::string name_;
  Format format_ = Format::Float32;
  int channels_ = 1;
  int sampleRate_ = 44100;
  int64_t frames_ = 0;
  std::vector<float> floats_;
  std::vector<int16_t> shorts_;
  uint64_t id_ = 0;
};

}  // namespace engine
