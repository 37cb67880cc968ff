// AudioSource: the component that plays clips. It holds one clip that Play
// starts from the beginning (looping or not) and any number of one-shots on
// top (PlayOneShot), all following the source's volume, pitch, mixer group
// and, for 3D sources, the world position of its transform each frame.
//
// Values are clamped: pitch to 0.1–10, volume to 0–2. A source routed to a
// mixer group takes that group's volume and pitch (and those above it).
// Disabling the component or its object stops it, as does destroying it;
// with `playOnAwake` it starts again each time it is enabled. A disabled
// source ignores Play and PlayOneShot. Without an AudioSystem in the world
// sources stay silent and never report playing (logged once).
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
 public:
  static constexpr float kMinPitch = 0.1f;
  static constexpr float kMaxPitch = 10.0f;
  static constexpr float kMaxVolume = 2.0f;

  AudioSource() = default;
  explicit AudioSource(AudioClipPtr clip) : clip_(std::move(clip)) {}
  ~AudioSource() override;

  // Changing to a different clip stops what the source was playing (not its one-shots).
  void SetClip(AudioClipPtr clip);
  const AudioClipPtr& Clip() const { return clip_; }

  // Plays the clip from its start (restarting it if it was playing or paused).
  void Play();
  // Stops the clip and every one-shot.
  void Stop();
  // Pause holds the clip and the one-shots where they are; UnPause resumes them.
  void Pause();
  void UnPause();
  // Plays `clip` once on top of whatever plays, at volume x volumeScale (0–2).
  void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
  // The clip or a one-shot is sounding (false while paused).
  bool IsPlaying() const;
  bool IsPaused() const { return paused_ && HasVoices(); }
  // Seconds into the clip (0 when it is not playing).
  float PlaybackTime() const;

  float Volume() const { return volume_; }
  void SetVolume(float volume);
  float Pitch() const { return pitch_; }
  void SetPitch(float pitch);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool Mute() const { return mute_; }
  void SetMute(bool mute) { mute_ = mute; }
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  // 0 = 2D (centred, no distance fall-off), 1 = fully 3D.
  float SpatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float blend);
  // 3D fall-off: full volume within MinDistance, then MinDistance / distance,
  // no quieter than at MaxDistance.
  float MinDistance() const { return minDistance_; }
  void SetMinDistance(float d);
  float MaxDistance() const { return maxDistance_; }
  void SetMaxDistance(float d);
  const AudioMixerGroupPtr& OutputGroup() const { return group_; }
  void SetOutputGroup(AudioMixerGroupPtr group) { group_ = std::move(group); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }  // the audio system does the per-frame work

 private:
  friend class AudioSystem;
  struct Voice {
    uint32_t id = 0;
    AudioClipPtr clip;
    float volumeScale = 1.0f;
    bool oneShot = false;
  };
  AudioSystem* System();
  bool CanPlay(const char* what);
  bool HasVoices() const { return !voices_.empty(); }
  void StopMainVoice();

  AudioClipPtr clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = false;
  bool paused_ = false;
  float spatialBlend_ = 0.0f;
  float minDistance_ = 1.0f;
  float maxDistance_ = 500.0f;
  AudioMixerGroupPtr group_;
  std::vector<Voice> voices_;  // the main clip (oneShot false) first when playing
  AudioSystem* system_ = nullptr;
  bool warnedDisabled_ = false;
};

}  // namespace engine
