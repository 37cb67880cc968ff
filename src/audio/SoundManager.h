// SoundManager: the one place that plays the game's shared, non-positional
// sounds — menu and shop music and the interface sounds. Each sound has a
// fixed slot holding one audio source from the scene; the manager plays,
// stops, pauses, adjusts and fades those sources, applies the player's sound
// setting through the mixers, and lowers every pitch with the time scale.
// Vehicles, sirens, horns and impacts play on their own sources.
//
// Mixers: entry 0 is the master mixer. Everything that belongs to play goes
// through it (the audio system's default output is its Master group): the
// pause's temporary mute and "MasterPitch", which follows the time scale,
// act there. Sounds that must go on while the game is paused (the shop music
// of a bike selection opened from a level, the menu clicks, the popup beep)
// go through a mixer of their own, so neither the temporary mute nor a time
// scale of 0 silences or stops them; the player's sound setting acts on
// every mixer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioSource;
}  // namespace engine

class SoundManager : public engine::Component {
 public:
  // The shared sound slots; the value indexes SourceList.
  enum class SoundList {
    Explosion1 = 0,
    Explosion2 = 1,
    MissileLaunch = 2,
    WaterSplash = 3,
    BulletFire = 4,
    SirenStinger = 5,
    SirenWail = 6,
    SirenYelp = 7,
    OutOfAmmoClick = 8,
    NotificationBeep = 9,
    MenuMusic = 10,
    NitroInitial = 11,
    WingOut = 12,
    WingIn = 13,
    ShopMusic = 14,
    ConfirmSelect = 15,
    CancelSelect = 16,
    ErrorSelect = 17,
    LeftMove = 18,
    RightMove = 19,
    Select = 21,
    LowSelect = 22,
    HighSelect = 23,
  };
  // The fade in progress on a slot.
  enum class Directions { In = 0, Out = 1, None = 2 };

  // "MasterVolume" of a mixer that is heard, and of one that is silenced.
  static constexpr float kOnDb = 0.0f;
  static constexpr float kOffDb = -80.0f;
  // Volume a fade moves by per second of real time.
  static constexpr float kFadeRate = 0.3f;

  // The newest sound manager wins.
  static SoundManager* Instance;

  std::vector<engine::AudioMixerPtr> AudioMixers;  // entry 0 is the master mixer
  std::vector<engine::AudioSource*> SourceList;    // index = SoundList value; null = that sound is silent
  std::vector<bool> WantSoundPlayed;
  std::vector<Directions> WantedFadeDirection;
  std::vector<engine::AudioSource*> TempDuplicateSources;
  float LastTimeScale = 1.0f;

  // ---- by slot ----
  void PlaySound(SoundList Sound, float Pitch, float Volume, bool Loop);
  void StopSound(SoundList Sound);
  void PauseSound(SoundList Sound);
  void UnPauseSound(SoundList Sound);
  void AdjustSound(SoundList Sound, float Pitch, float Volume);
  void AdjustSound(SoundList Sound, float Pitch, float Volume, bool Loop);
  void FadeOutAudio(SoundList Sound, bool StopWhenDone);
  void FadeInAudio(SoundList Sound, float Pitch, float Volume, bool Loop);
  Directions GetWantedFadeDirection(SoundList Sound) const;

  // ---- by source ----
  void PlaySound(engine::AudioSource* Source, float Pitch, float Volume, bool Loop);
  void StopSound(engine::AudioSource* Source, float Pitch, float Volume, bool Loop);
  void PlaySoundDelayed(engine::AudioSource* Source, float Pitch, float Volume, bool Loop, float Delay);

  // ---- settings ----
  void UpdateSettings();
  void MuteSound();
  void UnmuteSound();
  void TempMuteSound();
  void TempUnmuteSound();
  // The pause's temporary mute is in effect on the master mixer.
  bool IsTempMuted() const { return tempMuted_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  engine::AudioSource* Slot(SoundList Sound) const;
  // A new request for a slot: any fade on it ends at its next step.
  uint64_t Supersede(size_t slot, Directions direction);
  engine::Routine Fade(size_t slot, Directions direction, bool stopWhenDone, uint64_t request);
  engine::Routine PlayDelayed(engine::AudioSource* source, float pitch, float volume, bool loop, float delay);
  void SetMasterVolume(size_t mixer, float db);

  // Per slot: the request the running fade belongs to; a newer request
  // (play, stop, another fade) makes the older fade stop touching the source.
  std::vector<uint64_t> fadeRequest_;
  uint64_t nextRequest_ = 1;
  bool tempMuted_ = false;
};
