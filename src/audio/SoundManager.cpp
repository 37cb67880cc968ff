/*
 * Plays, stops and fades sounds held in numbered slots, and sets mixer volumes from the player's
 * sound setting. Playing, stopping or fading a slot takes a new ticket through Supersede; a
 * running Fade compares its own ticket on each step and ends once it is stale, so the latest
 * request wins. A second set of calls works on a source given by the caller and takes no tickets.
 * Muting works through the mixer volumes and does not stop the sources.
 */
#include "audio/SoundManager.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "persistence/SaveDataManager.h"

SoundManager* SoundManager::Instance = nullptr;

namespace {

// The player's sound setting; on when there are no saves to ask.
bool SoundEnabled() { return !SaveDataManager::Instance || SaveDataManager::Instance->PlayerSettings.SoundEnabled; }

}  // namespace

void SoundManager::Awake() {
  Instance = this;  // the newest one wins
  WantedFadeDirection.assign(SourceList.size(), Directions::None);
  WantSoundPlayed.assign(SourceList.size(), false);
  fadeRequest_.assign(SourceList.size(), 0);
}

void SoundManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void SoundManager::Start() { UpdateSettings(); }

void SoundManager::Update() {
  const float timeScale = world().time().timeScale;
  // The mixer is touched only when the time scale changes; its pitch follows the scale, so at half
  // speed MasterPitch is 0.5.
  if (timeScale == LastTimeScale) return;
  LastTimeScale = timeScale;
  if (!AudioMixers.empty() && AudioMixers[0]) AudioMixers[0]->SetFloat("MasterPitch", timeScale);
}

// Null for a slot out of range or left empty, which the callers treat as nothing to do. The cast
// turns a negative value into a huge index, so one comparison covers both ends.
engine::AudioSource* SoundManager::Slot(SoundList Sound) const {
  const auto i = static_cast<size_t>(Sound);
  return i < SourceList.size() ? SourceList[i] : nullptr;
}

// Gives the slot a number not handed out before, and so ends the fade that holds the old one. If a
// fade out holds 5 and PlaySound then takes 6, the fade sees 6 on its next step and leaves without
// stopping the new sound.
uint64_t SoundManager::Supersede(size_t slot, Directions direction) {
  // Slots given after the creation step get their entries now.
  if (slot >= WantedFadeDirection.size()) WantedFadeDirection.resize(slot + 1, Directions::None);
  if (slot >= WantSoundPlayed.size()) WantSoundPlayed.resize(slot + 1, false);
  if (slot >= fadeRequest_.size()) fadeRequest_.resize(slot + 1, 0);
  WantedFadeDirection[slot] = direction;
  return fadeRequest_[slot] = nextRequest_++;
}

void SoundManager::PlaySound(SoundList Sound, float Pitch, float Volume, bool Loop) {
  engine::AudioSource* source = Slot(Sound);
  if (!source) return;
  Supersede(static_cast<size_t>(Sound), Directions::None);
  source->SetLoop(Loop);
  source->SetPitch(Pitch);
  source->SetVolume(Volume);
  source->Play();
}

void SoundManager::StopSound(SoundList Sound) {
  engine::AudioSource* source = Slot(Sound);
  if (!source) return;
  const auto slot = static_cast<size_t>(Sound);
  Supersede(slot, Directions::None);
  source->Stop();
  WantSoundPlayed[slot] = false;
}

void SoundManager::PauseSound(SoundList Sound) {
  if (engine::AudioSource* source = Slot(Sound)) source->Pause();
}

void SoundManager::UnPauseSound(SoundList Sound) {
  if (engine::AudioSource* source = Slot(Sound)) source->UnPause();
}

// Takes no ticket, because Fade calls this on each step and would end itself.
void SoundManager::AdjustSound(SoundList Sound, float Pitch, float Volume) {
  engine::AudioSource* source = Slot(Sound);
  if (!source) return;
  source->SetPitch(Pitch);
  source->SetVolume(Volume);
}

void SoundManager::AdjustSound(SoundList Sound, float Pitch, float Volume, bool Loop) {
  engine::AudioSource* source = Slot(Sound);
  if (!source) return;
  AdjustSound(Sound, Pitch, Volume);
  source->SetLoop(Loop);
}

void SoundManager::FadeOutAudio(SoundList Sound, bool StopWhenDone) {
  engine::AudioSource* source = Slot(Sound);
  if (!source || !source->IsPlaying()) return;
  const auto slot = static_cast<size_t>(Sound);
  const uint64_t request = Supersede(slot, Directions::Out);
  world().StartRoutine(*this, Fade(slot, Directions::Out, StopWhenDone, request));
}

void SoundManager::FadeInAudio(SoundList Sound, float Pitch, float Volume, bool Loop) {
  engine::AudioSource* source = Slot(Sound);
  if (!source) return;
  // A fade in always ends at full volume; Volume is taken for the call's shape only.
  (void)Volume;
  // A stopped source starts at volume 0; a playing one rises from where it is. PlaySound takes a
  // ticket of its own, so the fade's must be taken after it or the fade would end at once.
  if (!source->IsPlaying()) PlaySound(Sound, Pitch, 0.0f, Loop);
  const auto slot = static_cast<size_t>(Sound);
  const uint64_t request = Supersede(slot, Directions::In);
  world().StartRoutine(*this, Fade(slot, Directions::In, false, request));
}

// Real time, so pause and slow motion do not hold a fade; a step per frame
// of 0.3 x the frame time keeps the volume change far below a click.
engine::Routine SoundManager::Fade(size_t slot, Directions direction, bool stopWhenDone, uint64_t request) {
  const auto sound = static_cast<SoundList>(slot);
  auto current = [this, slot, request] { return slot < fadeRequest_.size() && fadeRequest_[slot] == request; };
  engine::AudioSource* source = Slot(sound);
  float v = source ? source->Volume() : 0.0f;
  const bool out = direction == Directions::Out;
  while ((out ? v > 0.0f : v < 1.0f) && current()) {
    // At 60 frames a second a step is 0.3 / 60 = 0.005, so a full fade takes about 200 frames or
    // 3.3 seconds, and one from half volume half that. The clamp makes the end value exact, which
    // stops the loop.
    const float step = kFadeRate * world().time().unscaledDeltaTime;
    v = std::clamp(out ? v - step : v + step, 0.0f, 1.0f);
    AdjustSound(sound, 1.0f, v);
    co_await engine::NextFrame();
  }
  // A newer request owns the slot now, so this fade must neither stop the sound nor reset the
  // direction. StopSound takes a ticket itself, so it has to come after this test.
  if (!current()) co_return;
  if (stopWhenDone) StopSound(sound);
  WantedFadeDirection[slot] = Directions::None;
}

SoundManager::Directions SoundManager::GetWantedFadeDirection(SoundList Sound) const {
  const auto i = static_cast<size_t>(Sound);
  return i < WantedFadeDirection.size() ? WantedFadeDirection[i] : Directions::None;
}

void SoundManager::PlaySound(engine::AudioSource* Source, float Pitch, float Volume, bool Loop) {
  if (!Source) return;
  Source->SetEnabled(true);
  Source->SetLoop(Loop);
  Source->SetPitch(Pitch);
  Source->SetVolume(Volume);
  Source->Play();
}

void SoundManager::StopSound(engine::AudioSource* Source, float Pitch, float Volume, bool Loop) {
  (void)Pitch, (void)Volume, (void)Loop;
  if (!Source) return;
  Source->Stop();
  Source->SetEnabled(false);
}

void SoundManager::PlaySoundDelayed(engine::AudioSource* Source, float Pitch, float Volume, bool Loop, float Delay) {
  if (!Source) return;
  // Enabled now, since PlayDelayed plays only if the source is still enabled: a StopSound on it
  // during the wait disables it and so cancels the start.
  Source->SetEnabled(true);
  world().StartRoutine(*this, PlayDelayed(Source, Pitch, Volume, Loop, Delay));
}

engine::Routine SoundManager::PlayDelayed(engine::AudioSource* source, float pitch, float volume, bool loop,
                                          float delay) {
  engine::Ref<engine::AudioSource> kept(source);  // the source may be gone by then
  co_await engine::WaitSeconds(delay);
  if (engine::AudioSource* s = kept.Get(); s && s->Enabled()) PlaySound(s, pitch, volume, loop);
}

void SoundManager::SetMasterVolume(size_t mixer, float db) {
  if (mixer < AudioMixers.size() && AudioMixers[mixer]) AudioMixers[mixer]->SetFloat("MasterVolume", db);
}

void SoundManager::UpdateSettings() {
  const bool on = SoundEnabled();
  for (size_t m = 0; m < AudioMixers.size(); ++m) SetMasterVolume(m, on ? kOnDb : kOffDb);
  // Turning the sound on during a pause does not undo the pause's silence.
  if (on && tempMuted_) SetMasterVolume(0, kOffDb);
}

void SoundManager::MuteSound() {
  if (SaveDataManager* saves = SaveDataManager::Instance) {
    saves->PlayerSettings.SoundEnabled = false;
    saves->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Settings);
  }
  // UpdateSettings reads the setting back, so it has to be changed first.
  UpdateSettings();
}

void SoundManager::UnmuteSound() {
  if (SaveDataManager* saves = SaveDataManager::Instance) {
    saves->PlayerSettings.SoundEnabled = true;
    saves->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Settings);
  }
  // During a pause mixer 0 stays silent here; TempUnmuteSound brings it back later.
  UpdateSettings();
}

// Only while the player's setting is on: with sound off every mixer is
// silent already and stays as it is.
void SoundManager::TempMuteSound() {
  if (!SoundEnabled()) return;
  tempMuted_ = true;
  SetMasterVolume(0, kOffDb);
}

void SoundManager::TempUnmuteSound() {
  // The pause is over whatever the setting says; a mute taken then is undone.
  tempMuted_ = false;
  if (!SoundEnabled()) return;
  // Only mixer 0 was muted for the pause, so only that one is restored.
  SetMasterVolume(0, kOnDb);
}
