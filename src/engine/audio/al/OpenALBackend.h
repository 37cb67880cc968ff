// OpenALBackend: voices on OpenAL Soft. Two ways to open it: on a sound
// device (real time), or on OpenAL Soft's loopback device, which renders the
// mix only when asked — the capture mode, driven by the frame clock so a
// headless run records the same WAV every time. Only this file pair sees
// OpenAL.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/WavFile.h"
#include "engine/audio/backend/AudioBackend.h"

namespace engine {

class OpenALBackend : public AudioBackend {
 public:
  // Null, with the reason in `error`, when the device cannot be opened.
  static std::unique_ptr<OpenALBackend> OpenDevice(const std::string& deviceName, std::string& error);
  // wavPath may be empty (memory only); keepInMemory keeps every sample.
  static std::unique_ptr<OpenALBackend> OpenCapture(int sampleRate, const std::string& wavPath, bool keepInMemory,
                                                    std::string& error);
  ~OpenALBackend() override;

  std::string Name() const override { return name_; }
  bool IsRealtime() const override { return !loopback_; }
  VoiceId Play(const AudioClipPtr& clip, const VoiceParams& params) override;
  void Update(VoiceId voice, const VoiceParams& params) override;
  void Stop(VoiceId voice) override;
  bool IsDone(VoiceId voice) const override;
  double Time(VoiceId voice) const override;
  void Advance(double seconds) override;
  const std::vector<float>* Captured() const override { return loopback_ && keep_ ? &captured_ : nullptr; }
  int CaptureRate() const override { return loopback_ ? rate_ : 0; }
  void Flush() override { wav_.Flush(); }
  bool CaptureFailed() const override { return wav_.Failed(); }

 private:
  OpenALBackend() = default;
  bool CreateContext(const int* attributes, std::string& error);
  void MakeCurrent() const;
  unsigned BufferFor(const AudioClipPtr& clip);
  void Apply(unsigned source, const VoiceParams& params, bool first);
  void SweepBuffers();
  // Frees a busy voice for a new sound (0 when there is none).
  unsigned StealVoice();

  struct Voice {
    unsigned source = 0;
    AudioClipPtr clip;
    VoiceParams params;
  };
  struct Buffer {
    unsigned id = 0;
    std::weak_ptr<const AudioClip> clip;
  };
  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  void* render_ = nullptr;   // alcRenderSamplesSOFT
  bool loopback_ = false;
  bool floatBuffers_ = false;
  std::string name_;
  int rate_ = 48000;
  bool keep_ = false;
  std::vector<float> captured_;
  std::vector<float> scratch_;
  WavWriter wav_;
  double pendingFrames_ = 0;
  double sinceCheck_ = 0;
  bool lostLogged_ = false;
  bool outOfVoicesLogged_ = false;
  std::unordered_map<VoiceId, Voice> voices_;
  std::vector<unsigned> freeSources_;
  std::unordered_map<uint64_t, Buffer> buffers_;
  VoiceId next_ = 1;
  int playsSinceSweep_ = 0;
};

}  // namespace engine
