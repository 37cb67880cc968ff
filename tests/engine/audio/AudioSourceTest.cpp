// What a source does for game code, on the null backend (headless): it keeps
// time, finishes, pauses, follows its component's enabled state, and never
// stops the game when there is no device.
#include <gtest/gtest.h>

#include "engine/audio/AudioMeasure.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace audio_test;

namespace {

// Steps audio sources through frames on the Null backend and checks what they report, not how they
// sound. A fixture test makes a source, gives it orders, advances the clock with Step, then reads
// IsPlaying, PlaybackTime or the system's voice count. The voice count shows whether a sound was
// really released. The mixer, fallback and clip cases stand outside the fixture; the fallback ones
// need a world whose device is missing or that has no audio system.
class AudioSourceTest : public testing_support::SceneFixture {
 protected:
  // Installing here puts the audio system in the world before a test body can create its first
  // source; without one, sources stay silent.
  AudioSourceTest() {
    AudioOptions o;
    o.backend = AudioBackendKind::Null;
    audio_ = &AudioSystem::Install(world(), o);
  }
  AudioSource& MakeSource(AudioClipPtr clip) {
    return *world().CreateObject("Source")->AddComponent<AudioSource>(std::move(clip));
  }
  AudioSystem* audio_;
};

TEST_F(AudioSourceTest, AClipPlaysForItsLengthDividedByThePitch) {
  struct Case {
    float pitch;
    int framesUntilDone;  // 0.5 s clip at 60 frames per second
  } cases[] = {{1.0f, 30}, {2.0f, 15}, {0.5f, 60}};
  for (const Case& c : cases) {
    AudioSource& s = MakeSource(SineClip(440, 0.5));
    s.SetPitch(c.pitch);
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    // Checks one frame before the end and one after it, so rounding in the summed frame times
    // can't tip the result. At pitch 2 the clip lasts 0.25 s or 15 frames: playing after 14, done
    // after 16.
    Step(c.framesUntilDone - 1);
    EXPECT_TRUE(s.IsPlaying()) << "pitch " << c.pitch;
    Step(2);
    EXPECT_FALSE(s.IsPlaying()) << "pitch " << c.pitch;
    world().DestroyImmediate(&s.gameObject());
  }
}

TEST_F(AudioSourceTest, LoopingKeepsPlayingAndPlayRestartsFromTheStart) {
  AudioSource& s = MakeSource(SineClip(440, 0.5));
  s.SetLoop(true);
  s.Play();
  // 100 frames are 1.67 s, more than three laps. After six more the clock would read about 0.27 s,
  // so a time below 0.01 shows the restart.
  Step(100);
  EXPECT_TRUE(s.IsPlaying());
  Step(6);
  s.Play();
  EXPECT_LT(s.PlaybackTime(), 0.01f);
  Step(6);
  EXPECT_NEAR(s.PlaybackTime(), 0.1f, 0.01f);
}

TEST_F(AudioSourceTest, PausedSourcesHoldTheirPlaceAndResume) {
  AudioSource& s = MakeSource(SineClip(440, 1.0));
  s.Play();
  Step(30);
  s.Pause();
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_TRUE(s.IsPaused());
  // Two seconds is longer than the whole clip, so a clock that ran on through the pause would
  // show. The 0.5 s left takes 30 of the 31 frames after the resume.
  Step(120);
  EXPECT_NEAR(s.PlaybackTime(), 0.5f, 0.02f);
  s.UnPause();
  EXPECT_TRUE(s.IsPlaying());
  Step(31);
  EXPECT_FALSE(s.IsPlaying());
  // UnPause on a stopped source does nothing.
  s.UnPause();
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioSourceTest, DisablingStopsAndADisabledSourceIgnoresPlay) {
  AudioSource& s = MakeSource(SineClip(440, 1.0));
  s.SetLoop(true);
  s.Play();
  s.SetEnabled(false);
  EXPECT_FALSE(s.IsPlaying());
  // Zero voices shows that disabling gave the voice back and did not merely clear the flag.
  EXPECT_EQ(audio_->ActiveVoiceCount(), 0u);
  s.Play();
  s.PlayOneShot(SineClip(660, 0.2));
  EXPECT_FALSE(s.IsPlaying());
  s.SetEnabled(true);
  EXPECT_FALSE(s.IsPlaying()) << "without playOnAwake, enabling does not start it";
  s.Play();
  EXPECT_TRUE(s.IsPlaying());
  // Deactivating the object stops it as well.
  s.gameObject().SetActive(false);
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsOnEveryEnable) {
  AudioSource& s = MakeSource(SineClip(440, 1.0));
  s.SetPlayOnAwake(true);
  // The flag is set on a source that already exists, so this off and on again supplies the enable
  // that has to start it.
  s.SetEnabled(false);
  s.SetEnabled(true);
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipAndStopWithTheSource) {
  AudioSource& s = MakeSource(SineClip(440, 1.0));
  s.SetLoop(true);
  s.Play();
  s.PlayOneShot(SineClip(660, 0.2), 0.8f);
  s.PlayOneShot(SineClip(660, 0.2), 0.8f);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 3u);
  // 15 frames are 0.25 s, past the 0.2 s one-shots, so one voice of three is left.
  Step(15);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 1u) << "one-shots end by themselves";
  EXPECT_TRUE(s.IsPlaying());
  s.PlayOneShot(SineClip(660, 0.2));
  s.Stop();
  EXPECT_EQ(audio_->ActiveVoiceCount(), 0u);

  // A one-shot alone counts as playing, and does not need a clip.
  AudioSource& hit = MakeSource(nullptr);
  hit.PlayOneShot(SineClip(100, 0.1));
  EXPECT_TRUE(hit.IsPlaying());
  Step(8);
  EXPECT_FALSE(hit.IsPlaying());
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheOldOneButSettingTheSameDoesNot) {
  auto a = SineClip(440, 1.0), b = SineClip(220, 1.0);
  AudioSource& s = MakeSource(a);
  s.Play();
  s.SetClip(a);
  EXPECT_TRUE(s.IsPlaying());
  s.SetClip(b);
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioSourceTest, ValuesAreClampedToWhatPlaysSensibly) {
  AudioSource& s = MakeSource(nullptr);
  struct Case {
    float in, volume, pitch;
  } cases[] = {{-1.0f, 0.0f, 0.1f}, {0.05f, 0.05f, 0.1f}, {1.5f, 1.5f, 1.5f}, {3.0f, 2.0f, 3.0f}, {50.0f, 2.0f, 10.0f}};
  // One input goes to both setters because their ranges differ: volume is held to 0..2, pitch to
  // 0.1..10. So 0.05 passes as a volume but becomes pitch 0.1, and 3 becomes volume 2 but passes
  // as a pitch.
  for (const Case& c : cases) {
    s.SetVolume(c.in);
    s.SetPitch(c.in);
    EXPECT_FLOAT_EQ(s.Volume(), c.volume) << c.in;
    EXPECT_FLOAT_EQ(s.Pitch(), c.pitch) << c.in;
  }
  s.SetSpatialBlend(7.0f);
  EXPECT_FLOAT_EQ(s.SpatialBlend(), 1.0f);
}

TEST_F(AudioSourceTest, DestroyingAPlayingSourceFreesItsVoices) {
  AudioSource& s = MakeSource(SineClip(440, 1.0));
  s.SetLoop(true);
  s.Play();
  world().Destroy(&s.gameObject());
  // Destroy waits for the end of the frame, hence the steps. A loop can't run out by itself, so
  // the destruction must have freed the voice.
  Step(2);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 0u);
}

TEST(AudioMixerTest, ExposedParametersSetTheirGroupsAndUnknownNamesAreRefused) {
  auto mixer = AudioMixer::Create("Main");
  float v = 1;
  ASSERT_TRUE(mixer->GetFloat("MasterVolume", v));
  EXPECT_EQ(v, 0.0f);
  ASSERT_TRUE(mixer->GetFloat("MasterPitch", v));
  EXPECT_EQ(v, 1.0f);
  EXPECT_TRUE(mixer->SetFloat("MasterVolume", -200.0f));
  EXPECT_EQ(mixer->Master()->VolumeDb(), -80.0f);
  // -80 dB is the floor and counts as full silence; the plain decibel formula would still give a
  // gain of 0.0001.
  EXPECT_EQ(mixer->Master()->EffectiveGain(), 0.0f);
  EXPECT_TRUE(mixer->SetFloat("MasterPitch", 0.0f));  // a paused game's time scale
  EXPECT_FLOAT_EQ(mixer->Master()->Pitch(), AudioMixerGroup::kMinPitch);
  testing_support::LogCapture logCapture;
  EXPECT_FALSE(mixer->SetFloat("NoSuchThing", 1.0f));
  EXPECT_FALSE(mixer->GetFloat("NoSuchThing", v));

  // Groups multiply down the tree.
  mixer->SetFloat("MasterVolume", -6.0206f);
  mixer->SetFloat("MasterPitch", 0.5f);
  auto sfx = mixer->AddGroup("Sfx");
  sfx->SetVolumeDb(-6.0206f);
  sfx->SetPitch(3.0f);
  // -6.0206 dB is a gain of 0.5, so two levels give 0.5 x 0.5 = 0.25, and the pitches give 0.5 x 3
  // = 1.5.
  EXPECT_NEAR(sfx->EffectiveGain(), 0.25f, 1e-4f);
  EXPECT_NEAR(sfx->EffectivePitch(), 1.5f, 1e-6f);
  EXPECT_EQ(mixer->FindGroup("Sfx"), sfx);
  EXPECT_EQ(mixer->FindGroup("Missing"), nullptr);
}

TEST(AudioFallbackTest, WithNoDeviceTheGameRunsOnWithOneLogLine) {
  testing_support::LogCapture logCapture;
  const size_t warningsBefore = Log::Count(LogLevel::Warning);
  World world;
  AudioOptions o;
  o.backend = AudioBackendKind::Device;
  o.deviceName = "no-such-sound-device-7f3a";
  AudioSystem& audio = AudioSystem::Install(world, o);
  EXPECT_EQ(audio.Backend(), AudioBackendKind::Null);
  EXPECT_EQ(Log::Count(LogLevel::Warning) - warningsBefore, 1u);
  auto* s = world.CreateObject("Siren")->AddComponent<AudioSource>(SineClip(440, 0.5));
  s->Play();
  EXPECT_TRUE(s->IsPlaying());
  for (int i = 0; i < 40; ++i) world.Tick(1.0 / 60.0);
  EXPECT_FALSE(s->IsPlaying()) << "the clip still runs its course";
  EXPECT_EQ(Log::Count(LogLevel::Warning) - warningsBefore, 1u);
}

TEST(AudioFallbackTest, WithoutAnAudioSystemSourcesStaySilent) {
  testing_support::LogCapture logCapture;
  World world;
  auto* s = world.CreateObject("Horn")->AddComponent<AudioSource>(SineClip(440, 0.5));
  s->Play();
  s->PlayOneShot(SineClip(440, 0.5));
  EXPECT_FALSE(s->IsPlaying());
  world.Tick(1.0 / 60.0);
}

TEST(AudioClipTest, BadClipsAreRefusedWithOneLine) {
  testing_support::LogCapture logCapture;
  const size_t before = Log::Count(LogLevel::Error);
  // The three clips fail for different reasons: three channels (though 30 samples divide by 3), a
  // rate of 10, and 31 samples that can't be split into stereo frames.
  EXPECT_EQ(AudioClip::FromFloat("three", std::vector<float>(30), 3, 44100), nullptr);
  EXPECT_EQ(AudioClip::FromFloat("slow", std::vector<float>(30), 1, 10), nullptr);
  EXPECT_EQ(AudioClip::FromInt16("odd", std::vector<int16_t>(31), 2, 44100), nullptr);
  EXPECT_EQ(Log::Count(LogLevel::Error) - before, 3u);
  auto stereo = AudioClip::FromInt16("ok", {16384, -16384, 0, 32767}, 2, 22050);
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(stereo->Frames(), 2);
  // Frame 0, channel 1 is the second sample: -16384 / 32768 = -0.5.
  EXPECT_FLOAT_EQ(stereo->Sample(0, 1), -0.5f);
  EXPECT_NEAR(stereo->Length(), 2.0 / 22050, 1e-9);
}

}  // namespace
