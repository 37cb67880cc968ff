#include "audio/SoundManager.h"

SoundManager* SoundManager::Instance = nullptr;

void SoundManager::Awake() {
  Instance = this;  // the newest one wins
  WantedFadeDirection.assign(SourceList.size(), Directions::None);
  WantSoundPlayed.assign(SourceList.size(), false);
}

void SoundManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void SoundManager::Start() {}
void SoundManager::Update() {}

void SoundManager::PlaySound(SoundList Sound, float Pitch, float Volume, bool Loop) {}
void SoundManager::StopSound(SoundList Sound) {}
void SoundManager::PauseSound(SoundList Sound) {}
void SoundManager::UnPauseSound(SoundList Sound) {}
void SoundManager::AdjustSound(SoundList Sound, float Pitch, float Volume) {}
void SoundManager::AdjustSound(SoundList Sound, float Pitch, float Volume, bool Loop) {}
void SoundManager::FadeOutAudio(SoundList Sound, bool StopWhenDone) {}
void SoundManager::FadeInAudio(SoundList Sound, float Pitch, float Volume, bool Loop) {}

SoundManager::Directions SoundManager::GetWantedFadeDirection(SoundList Sound) const {
  const auto i = static_cast<size_t>(Sound);
  return i < WantedFadeDirection.size() ? WantedFadeDirection[i] : Directions::None;
}

void SoundManager::PlaySound(engine::AudioSource* Source, float Pitch, float Volume, bool Loop) {}
void SoundManager::StopSound(engine::AudioSource* Source, float Pitch, float Volume, bool Loop) {}
void SoundManager::PlaySoundDelayed(engine::AudioSource* Source, float Pitch, float Volume, bool Loop, float Delay) {}

void SoundManager::UpdateSettings() {}
void SoundManager::MuteSound() {}
void SoundManager::UnmuteSound() {}
void SoundManager::TempMuteSound() {}
void SoundManager::TempUnmuteSound() {}
