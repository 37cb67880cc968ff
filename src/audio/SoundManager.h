// SoundManager: the one place that plays the game's shared, non-positional
// sounds — menu and shop music and the interface sounds. Each sound has a
// fixed slot holding one audio source from the scene; the manager plays,
// stops, pauses, adjusts and fades those sources, applies the player's sound
// setting through the mixers, and lowers every pitch with the time scale.
// Vehicles, sirens, horns and impacts play on their own sources.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioMixer;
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

  // The newest sound manager wins.
  static SoundManager* Instance;

  std::vector<engine::AudioMixer*> AudioMixers;  // entry 0 is the master mixer
  std::vector<engine::AudioSource*> SourceList;  // index = SoundList value; null = that sound is silent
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

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }
};
