// WAV files: a streaming writer (16-bit PCM, the header kept valid as it
// grows, so a capture cut short still opens) and a reader of 16-bit and
// 32-bit-float PCM files, for tests, captures and cached sounds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct WavData {
  int channels = 0;
  int sampleRate = 0;
  std::vector<float> samples;  // interleaved, in [-1, 1]
};

// Reads a PCM WAV file; nullopt (with one log line) when it is missing or
// not a WAV this reader understands.
std::optional<WavData> ReadWav(const std::string& path);
// Writes a whole 16-bit file at once; false (with one log line) on failure.
bool WriteWav(const std::string& path, const std::vector<float>& samples, int channels, int sampleRate);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False (with one log line) when the file cannot be created.
  bool Open(const std::string& path, int channels, int sampleRate);
  bool IsOpen() const { return file_ != nullptr; }
  // Interleaved samples; values beyond [-1, 1] are clipped.
  void Append(const float* samples, size_t count);
  // Rewrites the header's sizes so the file is complete as it stands.
  void Flush();
  void Close();
  int64_t FramesWritten() const { return samplesWritten_ / (channels_ ? channels_ : 1); }
  // A write failed (logged once); nothing after it was recorded.
  bool Failed() const { return failed_; }

 private:
  void Fail();
  std::FILE* file_ = nullptr;
  std::string path_;
  int channels_ = 0;
  int sampleRate_ = 0;
  int64_t samplesWritten_ = 0;
  bool failed_ = false;
};

}  // namespace engine
