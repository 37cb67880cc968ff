/*
 * Keeps a mixer's groups and a table from parameter names to one property of one group. Create
 * puts Master in first, and everything else relies on it being the front entry. Game code sets
 * values by name through SetFloat, which passes them to the group, where they are limited.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/core/Log.h"

namespace engine {

AudioMixerPtr AudioMixer::Create(std::string name) {
  AudioMixerPtr mixer(new AudioMixer(std::move(name)));
  // Master() returns the front of the list, so this must come before the two calls below.
  mixer->groups_.push_back(std::make_shared<AudioMixerGroup>("Master", nullptr));
  mixer->ExposeParameter("MasterVolume", mixer->Master(), Property::Volume);
  mixer->ExposeParameter("MasterPitch", mixer->Master(), Property::Pitch);
  return mixer;
}

// Names are not checked for duplicates; FindGroup returns the one added first.
AudioMixerGroupPtr AudioMixer::AddGroup(const std::string& name, const AudioMixerGroupPtr& parent) {
  auto group = std::make_shared<AudioMixerGroup>(name, parent ? parent : Master());
  groups_.push_back(group);
  return group;
}

AudioMixerGroupPtr AudioMixer::FindGroup(const std::string& name) const {
  for (const auto& g : groups_)
    if (g->Name() == name) return g;
  return nullptr;
}

// A null group is ignored, so SetFloat can use the stored group unchecked. Exposing a name again
// replaces its earlier target.
void AudioMixer::ExposeParameter(const std::string& parameter, const AudioMixerGroupPtr& group, Property property) {
  if (group) exposed_[parameter] = Exposed{group, property};
}

// True means the name was found, not that the value was stored as given: 50 for a volume ends up
// as 20, and GetFloat then reports 20.
bool AudioMixer::SetFloat(const std::string& parameter, float value) {
  auto it = exposed_.find(parameter);
  if (it == exposed_.end()) {
    Log::Warning("Audio mixer \"" + name_ + "\" has no exposed parameter \"" + parameter + "\"");
    return false;
  }
  if (it->second.property == Property::Volume)
    it->second.group->SetVolumeDb(value);
  else
    it->second.group->SetPitch(value);
  return true;
}

bool AudioMixer::GetFloat(const std::string& parameter, float& value) const {
  auto it = exposed_.find(parameter);
  if (it == exposed_.end()) return false;
  value = it->second.property == Property::Volume ? it->second.group->VolumeDb() : it->second.group->Pitch();
  return true;
}

}  // namespace engine
