// AudioSystem: the engine service that makes sources heard. Install one per
// world, before the scenes are built (AudioSystem::Install). Each frame, at the
// render step, it gives every playing voice its final gain (source volume x
// mixer groups x distance), pitch (source x groups) and direction from the
// listener, then lets the backend advance by the frame's real time.
//
// Backends: Device (OpenAL Soft on the default or a named device), Null
// (headless: nothing heard, but clocks run so sources finish on time) and
// Capture (OpenAL Soft's loopback renderer writing the mix to a WAV file
// and/or memory, driven by the frame clock, so captures are deterministic).
// A device that is missing or busy never stops the game: one log line, then
// the null backend.
//
// Voices: OpenAL Soft mixes up to 256 at once. Past that the newest sound
// still plays: it takes the voice of the quietest sound that ends by itself
// (a loop's only when nothing but loops plays), and the robbed source stops
// as if its sound had ended (logged once).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class AudioBackend;
class AudioClip;
class AudioListener;
class AudioSource;
class World;

enum class AudioBackendKind { Device, Null, Capture };

struct AudioOptions {
  AudioBackendKind backend = AudioBackendKind::Device;
  std::string deviceName;            // Device: "" = the system's default device
  std::string capturePath;           // Capture: the WAV file to write ("" = none)
  bool keepCaptureInMemory = false;  // Capture: keep every sample for CapturedSamples()
  int captureSampleRate = 48000;
};

class AudioSystem : public EngineSystem {
 public:
  using Options = AudioOptions;
  // The world's audio system: install it before the scenes are built. One
  // already installed is kept (logged).
  static AudioSystem& Install(World& world, const Options& options = {});
  // `--audio-capture FILE.wav`: the capture backend, writing the mix to that
  // file at 48 kHz as the frames run (the null backend, logged, if the file
  // cannot be made: see CaptureFailed()).
  static Options CaptureTo(const std::string& wavPath);

  explicit AudioSystem(const AudioOptions& options);
  ~AudioSystem() override;

  // What actually runs: Null after a device fallback.
  AudioBackendKind Backend() const { return kind_; }
  std::string BackendName() const;
  // True when sound goes out in real time; frame loops that play sounds
  // for a listener (the sound check) must then pace themselves.
  bool IsRealtime() const;

  // Capture: the mix so far, interleaved stereo, and its sample rate
  // (empty unless keepCaptureInMemory).
  const std::vector<float>& CapturedSamples() const;
  int CaptureSampleRate() const;
  // Capture: brings the WAV file's header up to date.
  void FlushCapture();
  // A capture to a file was asked for and the file could not be made or
  // written in full (each logged once where it happened).
  bool CaptureFailed() const;

  // Sources with no group of their own are routed here (none by default).
  void SetDefaultOutput(AudioMixerGroupPtr group) { defaultOutput_ = std::move(group); }
  const AudioMixerGroupPtr& DefaultOutput() const { return defaultOutput_; }

  // Voices sounding now (clips and one-shots of every source).
  size_t ActiveVoiceCount() const;

  void Render(World& world) override;
  int Order() const override { return system_order::kAudio; }  // after the renderer

 private:
  friend class AudioSource;
  friend class AudioListener;
  void AddListener(AudioListener* listener);
  void RemoveListener(AudioListener* listener);
  // The source asks for a voice for `clip`; 0 when none could be had.
  uint32_t StartVoice(AudioSource& source, const std::shared_ptr<const AudioClip>& clip, float volumeScale, bool loop);
  void StopVoice(AudioSource& source, uint32_t voice);
  double VoiceTime(uint32_t voice) const;
  void Track(AudioSource& source);
  void Untrack(AudioSource& source);
  void UpdateListener(World& world);
  // Brings every voice of the source up to date with it.
  void Refresh(AudioSource& source);

  std::unique_ptr<AudioBackend> backend_;
  AudioBackendKind kind_ = AudioBackendKind::Null;
  bool captureToFile_ = false;  // asked for
  std::vector<AudioSource*> playing_;  // sources with at least one voice
  std::vector<Ref<AudioListener>> listeners_;
  AudioMixerGroupPtr defaultOutput_;
  long framesSinceListenerScan_ = 0;
  Vec3 listenerPosition_{0, 0, 0};
  Quat listenerRotation_{};
};

}  // namespace engine
