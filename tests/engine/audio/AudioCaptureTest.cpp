// The audio layer measured on its real mix: OpenAL Soft's loopback renderer
// records what a listener would hear, frame by frame, and the tests read
// frequencies and levels off it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMeasure.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/CaptureFixture.h"
#include "engine/audio/WavFile.h"
#include "support/LogCapture.h"

using namespace engine;
using namespace audio_test;

namespace {

// GoogleTest builds a fresh fixture for each TEST_F, so sources and mixer settings from one test
// do not reach the next. Tests that need control over the world's set-up, such as installing audio
// after a listener exists, build their own World instead.
class AudioCaptureTest : public CaptureFixture {};

TEST_F(AudioCaptureTest, CaptureRunsOnTheLoopbackRendererInFrameTime) {
  // An assert rather than an expect: with any other backend the sample counts below would mean
  // nothing.
  ASSERT_EQ(audio_->Backend(), AudioBackendKind::Capture);
  EXPECT_FALSE(audio_->IsRealtime());
  Step(60);
  // A tick of 1/60 s renders 800 frames at 48 kHz, so 60 ticks give 48000.
  EXPECT_EQ(Mark(), 60 * kFramesPerTick);  // one second of frames, one second of sound
}

struct PitchCase {
  float pitch;
  double expectedHz;
};

TEST_F(AudioCaptureTest, PitchScalesTheFrequencyAndIsClampedToTen) {
  // Both ends of the range are covered: 25 is held at 10, giving 4400 Hz, and 0.01 is held at 0.1,
  // giving 44 Hz instead of 4.4.
  const PitchCase cases[] = {{1.0f, 440}, {2.0f, 880}, {0.5f, 220}, {25.0f, 4400}, {0.01f, 44}};
  auto clip = SineClip(440, 2.0);
  for (const PitchCase& c : cases) {
    AudioSource& s = MakeSource("Tone", clip);
    // At pitch 10 the 2 s clip lasts only 0.2 s, far less than the 40 ticks listened to, so it has
    // to loop to fill the measurement.
    s.SetLoop(true);
    s.SetPitch(c.pitch);
    s.Play();
    std::vector<float> heard = Hear(40);
    EXPECT_NEAR(ZeroCrossingHz(heard, kRate), c.expectedHz, c.expectedHz * 0.005) << "pitch " << c.pitch;
    // Removes the tone before the next case, or two frequencies would be mixed in one measurement.
    world().DestroyImmediate(&s.gameObject());
  }
}

TEST_F(AudioCaptureTest, MasterVolumeMinus80SilencesAndZeroRestores) {
  auto mixer = AudioMixer::Create("Main");
  AudioSource& s = MakeSource("Tone", SineClip(440, 1.0));
  s.SetLoop(true);
  s.SetOutputGroup(mixer->Master());
  s.Play();
  const double full = Rms(Hear(20));
  // Without an audible baseline the relative checks below would compare zero with zero and pass.
  ASSERT_GT(full, 0.05);

  ASSERT_TRUE(mixer->SetFloat("MasterVolume", -80.0f));
  // Exactly zero, not merely quiet: -80 dB taken as a plain gain would still leave 0.0001 of the
  // amplitude.
  EXPECT_EQ(Peak(Hear(20)), 0.0);

  ASSERT_TRUE(mixer->SetFloat("MasterVolume", 0.0f));
  EXPECT_NEAR(Rms(Hear(20)), full, full * 0.01);

  // 20 * log10(0.5) is -6.0206, so the level should be half the baseline.
  ASSERT_TRUE(mixer->SetFloat("MasterVolume", -6.0206f));  // half amplitude
  EXPECT_NEAR(Rms(Hear(20)), full * 0.5, full * 0.01);
}

// The source has no output group and no default output is set, so the mixer's volume has no path
// to it.
TEST_F(AudioCaptureTest, MasterVolumeLeavesSourcesOfOtherMixersAlone) {
  auto mixer = AudioMixer::Create("Main");
  AudioSource& s = MakeSource("Tone", SineClip(440, 1.0));
  s.SetLoop(true);
  s.Play();
  const double before = Rms(Hear(20));
  mixer->SetFloat("MasterVolume", -80.0f);
  EXPECT_NEAR(Rms(Hear(20)), before, before * 0.01);
}

TEST_F(AudioCaptureTest, MuteAndTheDefaultOutputDecideWhatIsHeard) {
  auto game = AudioMixer::Create("Game");
  auto other = AudioMixer::Create("Other");
  audio_->SetDefaultOutput(game->Master());  // for sources with no group of their own
  // With the default route silenced, hearing a tone proves that the source went through its own
  // group.
  game->SetFloat("MasterVolume", -80.0f);
  struct Case {
    const char* name;
    AudioMixerGroupPtr group;
    bool mute;
    bool heard;
  } cases[] = {{"unrouted: takes the default group", nullptr, false, false},
               {"own group wins over the default", other->Master(), false, true},
               {"muted", other->Master(), true, false}};
  // The muted row uses the audible mixer, so its silence can come only from the mute and not from
  // the routing.
  for (const Case& c : cases) {
    AudioSource& s = MakeSource("Tone", SineClip(440, 1.0));
    s.SetLoop(true);
    s.SetOutputGroup(c.group);
    s.SetMute(c.mute);
    s.Play();
    // Both sides are booleans: a peak above 0.1 counts as heard and must match the table.
    EXPECT_EQ(Peak(Hear(10)) > 0.1, c.heard) << c.name;
    world().DestroyImmediate(&s.gameObject());
  }
}

// Mute acts on a sound already playing, on its one-shots and on a restart,
// and keeps the source playing: unmuting brings it back where it is, at the
// level it had.
TEST_F(AudioCaptureTest, MutingAPlayingSourceSilencesItWithoutStoppingIt) {
  AudioSource& s = MakeSource("Tone", SineClip(440, 1.0));
  s.SetLoop(true);
  s.SetSpatialBlend(1.0f);
  s.Play();
  const double full = Rms(Hear(20));
  ASSERT_GT(full, 0.05);
  s.SetMute(true);
  EXPECT_EQ(Peak(Hear(20)), 0.0) << "muted while playing";
  EXPECT_TRUE(s.IsPlaying());
  // Some 40 ticks of the 1 s loop have passed here and about 50 at the later comparison. Both fall
  // before the wrap at 60 ticks, so a larger time really means the clip advanced. Longer listening
  // in between would wrap the time and break the check.
  const float at = s.PlaybackTime();
  s.PlayOneShot(SineClip(660, 0.5));
  EXPECT_EQ(Peak(Hear(10)), 0.0) << "a one-shot on a muted source";
  s.SetMute(false);
  EXPECT_GT(s.PlaybackTime(), at) << "the clip ran on under the mute";
  // The 0.5 s one-shot needs 30 ticks in all. It must be over before the level is compared, or its
  // 660 Hz would add to the tone.
  Hear(30);  // the one-shot ends
  EXPECT_NEAR(Rms(Hear(20)), full, full * 0.01) << "unmuted";
  s.SetMute(true);
  // Play on a muted source must not bring the sound back: the mute belongs to the source, not to
  // the single playback.
  s.Play();
  EXPECT_EQ(Peak(Hear(20)), 0.0) << "restarted while muted";
  s.SetMute(false);
  // The volume is changed together with the unmute, so the level must come from the current volume
  // and not from one remembered when the mute was set.
  s.SetVolume(0.5f);
  EXPECT_NEAR(Rms(Hear(20)), full * 0.5, full * 0.01) << "unmuted at the new volume";
}

TEST_F(AudioCaptureTest, MasterPitchMultipliesThePitchOfWhatIsRoutedToMaster) {
  auto mixer = AudioMixer::Create("Main");
  // The child row multiplies to 880 * 2.0 * 0.5 = 880 Hz; if the group ignored Master it would
  // read 1760. The unrouted row would read 440 if the mixer reached it.
  auto music = mixer->AddGroup("Music");  // below Master: follows it too
  struct Case {
    const char* name;
    AudioMixerGroupPtr group;
    float sourcePitch;
    double expectedHz;
  } cases[] = {
      {"master", mixer->Master(), 1.0f, 440}, {"child group", music, 2.0f, 880}, {"not routed", nullptr, 1.0f, 880}};
  ASSERT_TRUE(mixer->SetFloat("MasterPitch", 0.5f));
  for (const Case& c : cases) {
    AudioSource& s = MakeSource("Tone", SineClip(880, 1.0));
    s.SetLoop(true);
    s.SetPitch(c.sourcePitch);
    s.SetOutputGroup(c.group);
    s.Play();
    EXPECT_NEAR(ZeroCrossingHz(Hear(30), kRate), c.expectedHz, c.expectedHz * 0.005) << c.name;
    world().DestroyImmediate(&s.gameObject());
  }
}

TEST_F(AudioCaptureTest, MasterPitchChangesApplyToASourceAlreadyPlaying) {
  auto mixer = AudioMixer::Create("Main");
  AudioSource& s = MakeSource("Tone", SineClip(440, 1.0));
  s.SetLoop(true);
  s.SetOutputGroup(mixer->Master());
  s.Play();
  EXPECT_NEAR(ZeroCrossingHz(Hear(20), kRate), 440, 3);
  // The pitch changes with no new call to Play, so the running voice itself has to pick it up.
  mixer->SetFloat("MasterPitch", 0.5f);
  EXPECT_NEAR(ZeroCrossingHz(Hear(20), kRate), 220, 2);
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(AudioCaptureTest, ALoopingSourceLoopsWithoutAClickAtTheSeam) {
  // 0.1 s of 440 Hz is 44 whole cycles: a seamless loop, heard 12 times.
  AudioSource& s = MakeSource("Tone", SineClip(440, 0.1, 44100, 0.5f));
  s.SetLoop(true);
  s.Play();
  // 75 ticks are 1.25 s, which takes the 0.1 s clip over its seam twelve times.
  std::vector<float> heard = Hear(75);
  EXPECT_TRUE(s.IsPlaying());
  ASSERT_GT(heard.size(), size_t(kRate));
  // Every 10 ms window sounds the same (no gap at a seam) ...
  const double rms = Rms(heard);
  // A 480-sample window holds 4.4 cycles of 440 Hz, so its level shifts slightly with phase; the
  // 5% tolerance covers that but not a gap.
  for (size_t w = 0; w + 480 <= heard.size(); w += 480)
    ASSERT_NEAR(Rms(heard, w, w + 480), rms, rms * 0.05) << "window at " << w;
  // ... and no sample jumps further than a 440 Hz sine can move in one sample.
  double maxStep = 0;
  for (size_t i = 1; i < heard.size(); ++i) maxStep = std::max(maxStep, double(std::fabs(heard[i] - heard[i - 1])));
  const double sinePeak = Peak(heard);
  // A sine of peak A moves at most A * 2 * pi * f / rate per sample, here about 0.058 of the peak.
  // The factor 1.1 leaves a 10% margin, while a jump at the seam would go well past it.
  EXPECT_LT(maxStep, sinePeak * 2 * M_PI * 440 / kRate * 1.1);
}

TEST_F(AudioCaptureTest, StoppingSilencesWithinOneBuffer) {
  AudioSource& s = MakeSource("Tone", SineClip(440, 1.0));
  s.SetLoop(true);
  s.Play();
  Step(10);
  // A one-shot runs beside the looping clip so that Stop has to end both.
  s.PlayOneShot(SineClip(660, 1.0));
  Step(2);
  ASSERT_GT(Peak(Left(Mark() - kFramesPerTick, Mark())), 0.1);
  s.Stop();
  EXPECT_FALSE(s.IsPlaying());
  size_t stopAt = Mark();
  Step(5);
  // The first tick after Stop is left out, since a tail of one buffer is allowed; from there on
  // the output must be exactly zero.
  EXPECT_EQ(Peak(Left(stopAt + kFramesPerTick, Mark())), 0.0);
  // Zero voices shows that the one-shot was released too, not just the main clip.
  EXPECT_EQ(audio_->ActiveVoiceCount(), 0u);
}

TEST_F(AudioCaptureTest, PauseHoldsTheSoundAndUnPauseResumesIt) {
  AudioSource& s = MakeSource("Tone", SineClip(440, 0.5));
  s.Play();
  Step(12);  // 0.2 s
  s.Pause();
  size_t pausedAt = Mark();
  Step(60);  // longer than the clip: a paused clip does not run out
  EXPECT_EQ(Peak(Left(pausedAt + kFramesPerTick, Mark())), 0.0);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_TRUE(s.IsPaused());
  s.UnPause();
  EXPECT_TRUE(s.IsPlaying());
  Step(6);
  EXPECT_GT(Peak(Left(Mark() - kFramesPerTick, Mark())), 0.1);
  Step(30);  // the remaining 0.3 s and then some
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioCaptureTest, PlayOneShotVolumeScalesUpToTwice) {
  // Amplitude 0.25 leaves headroom: doubled it is 0.5, so clipping cannot distort the ratio.
  auto clip = SineClip(440, 1.0, 44100, 0.25f);
  // The source has no clip of its own; one-shots bring theirs.
  AudioSource& s = MakeSource("Hit", nullptr);
  s.PlayOneShot(clip, 1.0f);
  const double one = Rms(Hear(20));
  // The 1 s shot would still be sounding after 20 ticks and would add to the next measurement.
  s.Stop();
  s.PlayOneShot(clip, 2.0f);
  EXPECT_NEAR(Rms(Hear(20)), 2 * one, one * 0.02);
  s.Stop();
  s.PlayOneShot(clip, 5.0f);  // clamped to 2
  EXPECT_NEAR(Rms(Hear(20)), 2 * one, one * 0.02);
}

TEST_F(AudioCaptureTest, ThreeDSourcesPanAndFallOffFromTheListener) {
  GameObject* cam = world().CreateObject("Camera");
  cam->AddComponent<AudioListener>();
  AudioSource& s = MakeSource("Horn", SineClip(440, 1.0));
  s.SetLoop(true);
  s.SetSpatialBlend(1.0f);
  s.transform().SetPosition(Vec3(2, 0, 0));  // to the right (x right)
  s.Play();
  // Measuring starts one tick late here and after each later move, which keeps the transition out
  // of the levels.
  size_t from = Mark() + kFramesPerTick;
  Step(20);
  const double left = Rms(Left(from, Mark())), right = Rms(Right(from, Mark()));
  EXPECT_GT(right, left * 2) << "a source on the right is heard on the right";

  // Turned around, the listener hears it on the left.
  cam->transform().SetEulerAngles(Vec3(0, 180, 0));
  from = Mark() + kFramesPerTick;
  Step(20);
  EXPECT_GT(Rms(Left(from, Mark())), Rms(Right(from, Mark())) * 2);

  // Ten times the minimum distance: a tenth of the level, taken from the
  // transform as it moves.
  cam->transform().SetEulerAngles(Vec3(0, 0, 0));
  s.transform().SetPosition(Vec3(0, 0, 1));
  from = Mark() + kFramesPerTick;
  Step(20);
  // Both channels are summed so that the ratio shows distance alone and not panning.
  const double near = Rms(Left(from, Mark())) + Rms(Right(from, Mark()));
  s.transform().SetPosition(Vec3(0, 0, 10));
  from = Mark() + kFramesPerTick;
  Step(20);
  const double far = Rms(Left(from, Mark())) + Rms(Right(from, Mark()));
  EXPECT_NEAR(far / near, 0.1, 0.005);
}

// Each run builds its own world and system, so nothing carries over between the two renderings.
TEST(AudioCaptureDeterminismTest, TheSameFramesRenderTheSameSamples) {
  auto run = [] {
    World w;
    AudioOptions o;
    o.backend = AudioBackendKind::Capture;
    o.keepCaptureInMemory = true;
    AudioSystem& a = AudioSystem::Install(w, o);
    auto* s = w.CreateObject("Tone")->AddComponent<AudioSource>(SineClip(523, 0.3));
    s->SetSpatialBlend(1.0f);
    s->transform().SetPosition(Vec3(-3, 0, 4));
    for (int i = 0; i < 40; ++i) {
      if (i % 10 == 0) s->PlayOneShot(SineClip(330, 0.1), 0.5f);
      if (i == 5) s->Play();
      // 1/45 s is 1066.67 frames at 48 kHz, so these ticks do not fall on whole samples, and the
      // rounding must also repeat exactly.
      w.Tick(i % 3 ? 1.0 / 60.0 : 1.0 / 45.0);  // uneven frames too
    }
    // The lambda's deduced return type is a value, so the samples are copied out before the world
    // and its audio system are destroyed.
    return a.CapturedSamples();
  };
  const std::vector<float> first = run();
  // Guards against two silent runs comparing equal.
  EXPECT_GT(Peak(first), 0.05);
  EXPECT_EQ(first, run());
}

TEST(AudioListenerTest, AListenerEnabledBeforeTheSystemIsFoundAndFollowed) {
  World w;
  GameObject* cam = w.CreateObject("Camera");
  cam->AddComponent<AudioListener>();  // no audio system yet
  AudioOptions o;
  o.backend = AudioBackendKind::Capture;
  o.keepCaptureInMemory = true;
  AudioSystem& a = AudioSystem::Install(w, o);
  // The listener moves after the install, so its position has to be followed and not just read
  // once.
  cam->transform().SetPosition(Vec3(100, 0, 0));
  auto* s = w.CreateObject("Horn")->AddComponent<AudioSource>(SineClip(440, 1.0));
  s->SetSpatialBlend(1.0f);
  s->transform().SetPosition(Vec3(99, 0, 0));  // 1 m to the listener's left
  s->SetLoop(true);
  s->Play();
  for (int i = 0; i < 20; ++i) w.Tick(1.0 / 60.0);
  const auto& c = a.CapturedSamples();
  // Skips the first tick's 800 frames and compares channel 0, the left, with channel 1.
  EXPECT_GT(Rms(Channel(c, 800, SIZE_MAX, 0)), 2 * Rms(Channel(c, 800, SIZE_MAX, 1)));
  // Heard from the origin the source would be 99 m away and on the right, so both checks would
  // fail.
  EXPECT_GT(Peak(Channel(c, 800, SIZE_MAX, 0)), 0.2) << "heard at full level from 1 m, not from the origin";
}

TEST_F(AudioCaptureTest, CaptureFileHoldsWhatWasRendered) {
  const std::string path = std::string(SR_BINARY_DIR) + "/audio_capture_test.wav";
  // Clears any file left by an earlier run, which could otherwise satisfy the checks below.
  std::remove(path.c_str());
  {
    World w;
    AudioSystem& a = AudioSystem::Install(w, AudioSystem::CaptureTo(path));
    auto* src = w.CreateObject("Tone")->AddComponent<AudioSource>(SineClip(440, 1.0));
    src->Play();
    for (int i = 0; i < 30; ++i) w.Tick(1.0 / 60.0);
    ASSERT_EQ(a.Backend(), AudioBackendKind::Capture);
    // The system is still running when the file is read, so the samples and header have to be
    // written out first.
    a.FlushCapture();
    auto wav = ReadWav(path);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->sampleRate, 48000);
    // 30 ticks of 800 frames in two channels make 48000 samples.
    EXPECT_EQ(wav->samples.size(), size_t(30 * 800 * 2)) << "every frame's sound, and only that";
    // Both channels carry the centred tone, a 0.5 sine under OpenAL's pan law.
    EXPECT_NEAR(Peak(Channel(wav->samples, 800, 30 * 800, 0)), Peak(Channel(wav->samples, 800, 30 * 800, 1)), 1e-3);
    EXPECT_GT(Peak(Channel(wav->samples, 800, 30 * 800, 0)), 0.2);
    EXPECT_NEAR(ZeroCrossingHz(Channel(wav->samples, 800, 30 * 800, 0), 48000), 440, 2);
  }
  std::remove(path.c_str());
}

TEST(AudioCaptureFileTest, AnUnwritableCaptureFileFallsBackToSilenceWithAClearLine) {
  testing_support::LogCapture logCapture;
  // The log counts are running totals, so only the difference from here on belongs to this
  // install.
  const size_t before = Log::Count(LogLevel::Warning) + Log::Count(LogLevel::Error);
  World w;
  AudioSystem& a = AudioSystem::Install(w, AudioSystem::CaptureTo("/nonexistent-dir/capture.wav"));
  EXPECT_EQ(a.Backend(), AudioBackendKind::Null);
  EXPECT_GE(Log::Count(LogLevel::Warning) + Log::Count(LogLevel::Error) - before, 1u);
  // Ticking must still work after the fallback.
  w.Tick(1.0 / 60.0);
}

TEST(WavFileTest, ReaderRefusesWhatIsNotAWavAndReadsAShortenedCapture) {
  testing_support::LogCapture logCapture;
  const std::string path = std::string(SR_BINARY_DIR) + "/audio_wav_test.wav";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("not a wav file at all", f);
    std::fclose(f);
  }
  EXPECT_FALSE(ReadWav(path).has_value());
  EXPECT_FALSE(ReadWav(path + ".missing").has_value());
  // A capture cut off mid-write: the header promises more than the file holds.
  std::vector<float> ramp(2000);
  // Each sample has its own value, so the last one read also proves its position.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 2000.0f;
  ASSERT_TRUE(WriteWav(path, ramp, 1, 8000));
  // Keeps the 44-byte header and 1500 of the 2000 two-byte samples.
  std::filesystem::resize_file(path, 44 + 1500 * 2);
  auto wav = ReadWav(path);
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->channels, 1);
  EXPECT_EQ(wav->sampleRate, 8000);
  ASSERT_EQ(wav->samples.size(), 1500u);
  // The last sample kept is 1499 / 2000 = 0.7495; the tolerance allows for 16-bit rounding, whose
  // step is about 0.00003.
  EXPECT_NEAR(wav->samples[1499], 1499.0f / 2000.0f, 1e-4f);
  std::remove(path.c_str());
}

}  // namespace
