// The sound manager over the main scene's slots and mixers, heard through
// the capture backend: every slot plays a clip of the bank; fades and their
// edge cases; the sound setting, the pause's mute and the time-scale pitch
// acting where they should; and what the mix holds (the pause silences play
// within 0.1 s while menu sounds go on, fades have no clicks, the siren and
// an engine both come through).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/SoundManager.h"
#include "content/main/ScenePart.h"
#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioMeasure.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/CaptureFixture.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "persistence/SaveCodec.h"
#include "persistence/SaveDataManager.h"

using namespace audio_test;
using Sound = SoundManager::SoundList;
using Dir = SoundManager::Directions;

namespace {

// The largest second difference: a gain that jumps shows here even on a quiet tone.
double MaxBend(const std::vector<float>& x) {
  double m = 0;
  for (size_t i = 1; i + 1 < x.size(); ++i) m = std::max(m, std::fabs(double(x[i + 1]) - 2.0 * x[i] + x[i - 1]));
  return m;
}

class SoundManagerTest : public CaptureFixture {
 protected:
  SoundManagerTest() {
    engine::Log::SetEchoToStderr(false);
    engine::PreferenceStore::Install(world(), engine::PreferenceStoreOptions{});
    Build([&](engine::World& w) {
      saves_ = w.CreateObject("SaveDataManager")->AddComponent<SaveDataManager>();
      content::MainSceneManagers m;
      m.Sound = sound_ = w.CreateObject("SoundManager")->AddComponent<SoundManager>();
      content::BuildSoundSlots(w, m);
    });
    Step();
  }
  engine::AudioSource& Source(Sound s) const { return *sound_->SourceList[static_cast<size_t>(s)]; }
  float MasterDb(size_t mixer) const {
    float db = 1;
    sound_->AudioMixers[mixer]->GetFloat("MasterVolume", db);
    return db;
  }
  // A clean tone in a slot, so what the manager does to its level can be measured.
  void PutTone(Sound s, float hz) { Source(s).SetClip(SineClip(hz, 2.0, kRate, 0.5f)); }

  SaveDataManager* saves_ = nullptr;
  SoundManager* sound_ = nullptr;
};

TEST_F(SoundManagerTest, EverySlotHasASourceWithAClipOfTheBankAndTheRightMixer) {
  ASSERT_EQ(sound_->AudioMixers.size(), 2u);
  const auto& interface = sound_->AudioMixers[1]->Master();
  const auto& master = sound_->AudioMixers[0]->Master();
  EXPECT_EQ(audio_->DefaultOutput(), master) << "vehicles and traffic play through the master mixer";
  for (int v = 0; v <= static_cast<int>(Sound::HighSelect); ++v) {
    if (v == 20) continue;  // no sound has that value
    SCOPED_TRACE("slot " + std::to_string(v));
    const auto slot = static_cast<Sound>(v);
    ASSERT_LT(static_cast<size_t>(v), sound_->SourceList.size());
    engine::AudioSource* source = sound_->SourceList[static_cast<size_t>(v)];
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->Clip(), nullptr);
    EXPECT_NE(content::SoundBank::Find(source->Clip()->Name()), nullptr);
    const bool music = slot == Sound::MenuMusic || slot == Sound::ShopMusic;
    if (music) EXPECT_TRUE(source->Loop());
    const bool heardWhilePaused = slot == Sound::ShopMusic || slot == Sound::NotificationBeep || v >= 15;
    EXPECT_EQ(source->OutputGroup(), heardWhilePaused ? interface : master);
  }
  EXPECT_EQ(sound_->WantedFadeDirection.size(), sound_->SourceList.size());
}

TEST_F(SoundManagerTest, FadesEndWhereTheyShouldAndANewerRequestEndsTheOlderFade) {
  // A fade out of a slot that is not playing does nothing.
  const size_t routines = world().RoutineCount();
  sound_->FadeOutAudio(Sound::MenuMusic, true);
  EXPECT_EQ(world().RoutineCount(), routines);
  EXPECT_EQ(sound_->GetWantedFadeDirection(Sound::MenuMusic), Dir::None);

  // Fade out, then at once fade in: the source is never stopped and rises
  // from where it was to 1.
  sound_->PlaySound(Sound::MenuMusic, 1.0f, 0.6f, true);
  sound_->FadeOutAudio(Sound::MenuMusic, true);
  StepSeconds(0.5);
  const float reached = Source(Sound::MenuMusic).Volume();
  EXPECT_NEAR(reached, 0.6f - 0.15f, 0.02f);
  sound_->FadeInAudio(Sound::MenuMusic, 1.0f, 1.0f, true);
  EXPECT_EQ(sound_->GetWantedFadeDirection(Sound::MenuMusic), Dir::In);
  Step();
  EXPECT_GT(Source(Sound::MenuMusic).Volume(), reached);
  StepSeconds(2.0);
  EXPECT_TRUE(Source(Sound::MenuMusic).IsPlaying());
  EXPECT_EQ(Source(Sound::MenuMusic).Volume(), 1.0f);
  EXPECT_EQ(sound_->GetWantedFadeDirection(Sound::MenuMusic), Dir::None);

  // Play during a fade out: the fade is cancelled, the requested volume holds.
  sound_->FadeOutAudio(Sound::MenuMusic, true);
  StepSeconds(0.3);
  sound_->PlaySound(Sound::MenuMusic, 1.0f, 0.8f, true);
  EXPECT_EQ(sound_->GetWantedFadeDirection(Sound::MenuMusic), Dir::None);
  StepSeconds(1.0);
  EXPECT_EQ(Source(Sound::MenuMusic).Volume(), 0.8f);

  // Two fades in one after the other: the newer one alone moves the volume.
  sound_->StopSound(Sound::ShopMusic);
  sound_->FadeInAudio(Sound::ShopMusic, 1.0f, 1.0f, true);
  sound_->FadeInAudio(Sound::ShopMusic, 1.0f, 1.0f, true);
  StepSeconds(1.0);
  EXPECT_NEAR(Source(Sound::ShopMusic).Volume(), 0.3f, 0.02f);

  // A full fade takes its 3.3 s of real time even while the game is paused,
  // then stops the source when asked to.
  world().time().timeScale = 0.0f;
  sound_->FadeOutAudio(Sound::MenuMusic, true);
  StepSeconds(2.0);
  EXPECT_TRUE(Source(Sound::MenuMusic).IsPlaying());
  StepSeconds(1.0);
  EXPECT_FALSE(Source(Sound::MenuMusic).IsPlaying());
  EXPECT_EQ(sound_->GetWantedFadeDirection(Sound::MenuMusic), Dir::None);
}

TEST_F(SoundManagerTest, TheSettingThePausesMuteAndTheTimeScaleActWhereTheyShould) {
  EXPECT_EQ(MasterDb(0), 0.0f);
  EXPECT_EQ(MasterDb(1), 0.0f);

  // The option toggle: every mixer, saved at once.
  sound_->MuteSound();
  EXPECT_EQ(MasterDb(0), -80.0f);
  EXPECT_EQ(MasterDb(1), -80.0f);
  const std::string stored = world().GetSystem<engine::PreferenceStore>()->GetString("SavedData_Settings");
  SaveRoot root = SaveCodec().DecryptString(stored, SettingsStore(true, true, GameManager::ControlMethods::Joystick));
  EXPECT_FALSE(std::get<SettingsStore>(root).SoundEnabled);

  // The pause's mute while the setting is off leaves the mixers; turning
  // the sound on afterwards opens every mixer.
  sound_->TempMuteSound();
  EXPECT_FALSE(sound_->IsTempMuted());
  sound_->UnmuteSound();
  EXPECT_EQ(MasterDb(0), 0.0f);
  EXPECT_EQ(MasterDb(1), 0.0f);

  // The pause's mute is the master mixer's only; turning the sound off and
  // on during the pause does not undo it, the end of the pause does.
  sound_->TempMuteSound();
  EXPECT_EQ(MasterDb(0), -80.0f);
  EXPECT_EQ(MasterDb(1), 0.0f);
  sound_->MuteSound();
  sound_->UnmuteSound();
  EXPECT_EQ(MasterDb(0), -80.0f);
  EXPECT_EQ(MasterDb(1), 0.0f);
  sound_->TempUnmuteSound();
  EXPECT_EQ(MasterDb(0), 0.0f);

  // A pause ended while the sound is off leaves no mute behind.
  sound_->TempMuteSound();
  sound_->MuteSound();
  sound_->TempUnmuteSound();
  sound_->UnmuteSound();
  EXPECT_EQ(MasterDb(0), 0.0f);

  // "MasterPitch" follows the time scale on the master mixer only.
  world().time().timeScale = 0.25f;
  Step();
  float pitch = 0;
  ASSERT_TRUE(sound_->AudioMixers[0]->GetFloat("MasterPitch", pitch));
  EXPECT_EQ(pitch, 0.25f);
  EXPECT_EQ(sound_->LastTimeScale, 0.25f);
  ASSERT_TRUE(sound_->AudioMixers[1]->GetFloat("MasterPitch", pitch));
  EXPECT_EQ(pitch, 1.0f);
}

// A delayed play waits game time (held by a pause) and is dropped when its
// source was switched off meanwhile; a slot without a source ignores all.
TEST_F(SoundManagerTest, DelayedPlaysWaitGameTimeAndEmptySlotsIgnoreEveryRequest) {
  engine::AudioSource& horn = MakeSource("Horn", SineClip(500.0f, 1.0, kRate));
  engine::AudioSource& other = MakeSource("Other", SineClip(500.0f, 1.0, kRate));
  horn.SetEnabled(false);
  sound_->PlaySoundDelayed(&horn, 1.0f, 0.5f, false, 0.5f);
  sound_->PlaySoundDelayed(&other, 1.0f, 0.5f, false, 0.5f);
  EXPECT_TRUE(horn.Enabled());
  world().time().timeScale = 0.0f;
  StepSeconds(1.0);
  EXPECT_FALSE(horn.IsPlaying()) << "paused: no game time has passed";
  world().time().timeScale = 1.0f;
  sound_->StopSound(&other, 1.0f, 1.0f, false);  // switched off before its time
  StepSeconds(0.6);
  EXPECT_TRUE(horn.IsPlaying());
  EXPECT_EQ(horn.Volume(), 0.5f);
  EXPECT_FALSE(other.IsPlaying());

  sound_->SourceList[static_cast<size_t>(Sound::WingIn)] = nullptr;
  sound_->PlaySound(Sound::WingIn, 1.0f, 1.0f, false);
  sound_->FadeInAudio(Sound::WingIn, 1.0f, 1.0f, false);
  sound_->FadeOutAudio(Sound::WingIn, true);
  sound_->AdjustSound(Sound::WingIn, 1.0f, 1.0f, true);
  sound_->PauseSound(Sound::WingIn);
  sound_->StopSound(Sound::WingIn);
  EXPECT_EQ(sound_->GetWantedFadeDirection(Sound::WingIn), Dir::None);
}

// The pause as the mix hears it: play (a siren slot and an engine on the
// default output) goes silent within 0.1 s of the mute and time scale 0,
// while the shop music and a menu click go on at their pitch; resuming
// brings play back.
TEST_F(SoundManagerTest, ThePauseSilencesPlayWithinATenthOfASecondAndMenuSoundsGoOn) {
  PutTone(Sound::SirenWail, 900.0f);
  PutTone(Sound::ShopMusic, 300.0f);
  engine::AudioSource& engineSound = MakeSource("Engine", SineClip(120.0f, 2.0, kRate, 0.5f));
  engineSound.SetLoop(true);
  engineSound.Play();
  sound_->PlaySound(Sound::SirenWail, 1.0f, 1.0f, true);
  sound_->PlaySound(Sound::ShopMusic, 1.0f, 0.5f, true);
  Step(10);
  const std::vector<float> before = Hear(30);
  const double sirenBefore = ToneEnergy(before, 900, kRate), engineBefore = ToneEnergy(before, 120, kRate);
  ASSERT_GT(sirenBefore, 1e-4);
  ASSERT_GT(engineBefore, 1e-4);

  world().time().timeScale = 0.0f;
  sound_->TempMuteSound();
  sound_->PlaySound(Sound::Select, 1.0f, 0.75f, false);
  const size_t muteAt = Mark();
  Step(6);  // 0.1 s
  const std::vector<float> paused = Hear(30);
  EXPECT_LT(ToneEnergy(paused, 900, kRate), sirenBefore * 1e-4);
  EXPECT_LT(ToneEnergy(paused, 120, kRate), engineBefore * 1e-4);
  EXPECT_NEAR(ZeroCrossingHz(paused, kRate), 300.0, 3.0) << "the shop music plays on at its own pitch";
  EXPECT_GT(Rms(Left(muteAt, muteAt + kRate / 20)), 0.01) << "the menu click is heard";

  world().time().timeScale = 1.0f;
  sound_->TempUnmuteSound();
  Step(2);
  const std::vector<float> resumed = Hear(30);
  EXPECT_GT(ToneEnergy(resumed, 900, kRate), sirenBefore * 0.5);
  EXPECT_GT(ToneEnergy(resumed, 120, kRate), engineBefore * 0.5);
}

// A fade changes the level a little every frame: over the whole fade in and
// the fade out that stops the source, the tone bends no more sharply than
// it does at full volume.
TEST_F(SoundManagerTest, FadesInAndOutWithoutClicks) {
  PutTone(Sound::MenuMusic, 440.0f);
  const size_t from = Mark();
  sound_->FadeInAudio(Sound::MenuMusic, 1.0f, 1.0f, true);
  StepSeconds(3.6);
  const std::vector<float> steady = Hear(20);
  sound_->FadeOutAudio(Sound::MenuMusic, true);
  StepSeconds(3.6);
  ASSERT_FALSE(Source(Sound::MenuMusic).IsPlaying());
  const std::vector<float> all = Left(from, Mark());
  ASSERT_GT(Rms(steady), 0.2);
  EXPECT_LT(MaxBend(all), MaxBend(steady) * 1.05);
}

// The bank's own siren and engine loops together, as a free ride with the
// siren on plays them: the siren's sweep (600-1,400 Hz) and the engine's low
// beat both stand out of the mix.
TEST_F(SoundManagerTest, TheSirenAndAnEngineBothComeThroughTheMix) {
  engine::AudioSource& engineSound = MakeSource("Engine", content::SoundBank::Shared().Get("LowEngine"));
  engineSound.SetLoop(true);
  auto band = [&](bool siren, bool engineOn) {
    if (siren) sound_->PlaySound(Sound::SirenWail, 1.0f, 0.6f, true);
    if (engineOn) engineSound.Play();
    Step(3);
    std::vector<float> heard = Hear(120);  // one sweep of the wail
    sound_->StopSound(Sound::SirenWail);
    engineSound.Stop();
    Step(3);
    return std::pair{BandEnergy(heard, 600, 1400, kRate), BandEnergy(heard, 30, 250, kRate, 5)};
  };
  const auto [sirenAlone, lowOfSiren] = band(true, false);
  const auto [highOfEngine, engineAlone] = band(false, true);
  const auto [sirenInMix, engineInMix] = band(true, true);
  EXPECT_GT(sirenInMix, 4 * highOfEngine) << "the siren stands out above the engine";
  EXPECT_GT(engineInMix, 4 * lowOfSiren) << "the engine stands out below the siren";
  EXPECT_GT(sirenInMix, 0.5 * sirenAlone);
  EXPECT_GT(engineInMix, 0.5 * engineAlone);
}

}  // namespace
