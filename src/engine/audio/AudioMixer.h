// AudioMixer: a tree of groups with a "Master" group at its root, and named
// float parameters exposed to game code. Every mixer made by Create exposes
// "MasterVolume" (dB of the Master group: -80 silent ... 0 full) and
// "MasterPitch" (a factor on the pitch of everything routed to Master).
// Mixers are scene data, shared by pointer; sources hold the group they are
// routed to.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioMixerGroup.h"

namespace engine {

class AudioMixer;
using AudioMixerPtr = std::shared_ptr<AudioMixer>;

class AudioMixer {
 public:
  enum class Property { Volume, Pitch };

  static AudioMixerPtr Create(std::string name);

  const std::string& Name() const { return name_; }
  const AudioMixerGroupPtr& Master() const { return groups_.front(); }
  // A new group under `parent` (Master when null).
  AudioMixerGroupPtr AddGroup(const std::string& name, const AudioMixerGroupPtr& parent = nullptr);
  // The first group of that name, or null.
  AudioMixerGroupPtr FindGroup(const std::string& name) const;
  const std::vector<AudioMixerGroupPtr>& Groups() const { return groups_; }

  // Exposes a group's volume (dB) or pitch under a parameter name.
  void ExposeParameter(const std::string& parameter, const AudioMixerGroupPtr& group, Property property);
  // False (and no change) for a name that is not exposed.
  bool SetFloat(const std::string& parameter, float value);
  bool GetFloat(const std::string& parameter, float& value) const;

 private:
  explicit AudioMixer(std::string name) : name_(std::move(name)) {}
  struct Exposed {
    AudioMixerGroupPtr group;
    Property property;
  };
  std::string name_;
  std::vector<AudioMixerGroupPtr> groups_;
  std::map<std::string, Exposed> exposed_;
};

}  // namespace engine
