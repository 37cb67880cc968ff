// AudioMixerGroup: one bus of a mixer. Sources routed to a group are scaled
// by the volume (in dB) and the pitch of the group and of every group above
// it, so "Master" governs everything below it.
#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioMixerGroup {
 public:
  // Volumes at or below this are silence (not merely -80 dB quiet).
  static constexpr float kSilentDb = -80.0f;
  static constexpr float kMaxDb = 20.0f;
  static constexpr float kMinPitch = 0.01f;
  static constexpr float kMaxPitch = 10.0f;

  AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent)
      : name_(std::move(name)), parent_(std::move(parent)) {}

  const std::string& Name() const { return name_; }
  const std::shared_ptr<AudioMixerGroup>& Parent() const { return parent_; }

  // dB, clamped to [-80, 20]; -80 is silent.
  float VolumeDb() const { return volumeDb_; }
  void SetVolumeDb(float db);
  // A factor on the pitch of everything routed here, clamped to [0.01, 10].
  float Pitch() const { return pitch_; }
  void SetPitch(float pitch);

  // Linear gain and pitch factor of this group times every group above it.
  float EffectiveGain() const;
  float EffectivePitch() const;

 private:
  std::string name_;
  std::shared_ptr<AudioMixerGroup> parent_;
  float volumeDb_ = 0.0f;
  float pitch_ = 1.0f;
};

using AudioMixerGroupPtr = std::shared_ptr<AudioMixerGroup>;

}  // namespace engine
