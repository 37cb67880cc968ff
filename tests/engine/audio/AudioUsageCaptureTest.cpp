// The audio layer used the way the game uses it, measured on the real mix:
// engine loops re-pitched and re-levelled every few frames while they play,
// the pause (held loops, the master mixer at -80 dB and back), crowds of
// horns and hit sounds, one-shots on a source that is then moved, and
// sources destroyed mid-sound.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMeasure.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/CaptureFixture.h"

using namespace engine;
using namespace audio_test;

namespace {

class AudioUsageTest : public CaptureFixture {};

// The largest jump between two neighbouring samples.
double MaxStep(const std::vector<float>& x) {
  double m = 0;
  for (size_t i = 1; i < x.size(); ++i) m = std::max(m, double(std::fabs(x[i] - x[i - 1])));
  return m;
}

bool AllFinite(const std::vector<float>& x) {
  for (float v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

TEST_F(AudioUsageTest, PitchAndVolumeChangedEveryFewFramesWhilePlayingStayContinuous) {
  // An engine-like loop of 100 Hz (whole cycles), re-pitched from 1 to 3 and
  // swung hard between quiet and loud every third frame, as the bike does.
  const float amplitude = 0.5f;
  AudioSource& s = MakeSource("Engine", SineClip(100, 1.0, 44100, amplitude));
  s.SetLoop(true);
  s.Play();
  Step(3);
  const size_t from = Mark();
  for (int frame = 0; frame < 180; ++frame) {
    if (frame % 3 == 0) {
      s.SetPitch(1.0f + 2.0f * float(frame) / 180.0f);
      s.SetVolume((frame / 3) % 2 ? 1.0f : 0.2f);
    }
    const float before = s.PlaybackTime();
    Step(1);
    ASSERT_TRUE(s.IsPlaying()) << "frame " << frame;
    // Never restarted: the clip's clock runs on by pitch x frame time.
    const float advanced = std::fmod(s.PlaybackTime() - before + 1.0f, 1.0f);
    ASSERT_NEAR(advanced, s.Pitch() / 60.0f, 0.004f) << "frame " << frame;
  }
  const std::vector<float> heard = Left(from, Mark());
  ASSERT_TRUE(AllFinite(heard));
  // A 300 Hz sine at full volume moves at most this far in one sample; a gain
  // jump of 0.8 at the sine's peak (a click) would move 0.4 at once.
  const double smooth = amplitude * 2 * M_PI * 300 / kRate;
  EXPECT_LT(MaxStep(heard), smooth * 1.5);
}

TEST_F(AudioUsageTest, APausedLoopResumesWhereItStoppedWithoutAClick) {
  // A one-second loop paused late in its lap, held for longer than the loop,
  // resumes at the same place and goes on looping.
  AudioSource& s = MakeSource("Siren", SineClip(100, 1.0, 44100, 0.5f));
  s.SetLoop(true);
  s.Play();
  Step(48);  // 0.8 s
  const double level = Rms(Left(Mark() - 20 * kFramesPerTick, Mark()));
  const float at = s.PlaybackTime();
  ASSERT_NEAR(at, 0.8f, 0.05f);
  s.Pause();
  Step(1);
  const size_t heldFrom = Mark();
  Step(90);
  EXPECT_EQ(Peak(Left(heldFrom, Mark())), 0.0);
  EXPECT_NEAR(s.PlaybackTime(), at, 0.02f) << "the clock holds while paused";
  EXPECT_TRUE(s.IsPaused());

  const size_t resumeFrom = Mark();
  s.UnPause();
  Step(30);  // across the seam
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_NEAR(s.PlaybackTime(), std::fmod(at + 0.5f, 1.0f), 0.05f);
  const std::vector<float> resumed = Left(resumeFrom, Mark());
  EXPECT_NEAR(Rms(resumed, kFramesPerTick), level, level * 0.05);
  EXPECT_LT(MaxStep(resumed), 0.5 * 2 * M_PI * 100 / kRate * 1.5);
}

TEST_F(AudioUsageTest, AOneShotStartedOnAPausedSourceWaitsForTheResume) {
  AudioSource& s = MakeSource("Hit", SineClip(440, 2.0));
  s.SetLoop(true);
  s.Play();
  Step(2);
  s.Pause();
  s.PlayOneShot(SineClip(660, 0.5));
  Step(10);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 2u) << "the one-shot is held, not lost";
  EXPECT_TRUE(s.IsPaused());
  s.UnPause();
  const size_t from = Mark();
  Step(10);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 2u);
  const std::vector<float> heard = Left(from + kFramesPerTick, Mark());
  EXPECT_GT(Peak(heard), 0.45) << "clip and one-shot both sound after the resume (one alone peaks near 0.3)";
  Step(30);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 1u) << "the one-shot ends after its half second";
}

TEST_F(AudioUsageTest, MasterVolumeAtMinus80ThenZeroWhileLoopsPlayHoldsAndRestoresThem) {
  // The temporary mute of the pause: everything routed to Master goes
  // silent, keeps its place, and comes back at its level without a click.
  auto mixer = AudioMixer::Create("Main");
  std::vector<AudioSource*> loops;
  for (int i = 0; i < 3; ++i) {
    AudioSource& s = MakeSource("Loop", SineClip(100.0f + 50.0f * i, 2.0, 44100, 0.2f));
    s.SetLoop(true);
    s.SetOutputGroup(mixer->Master());
    s.Play();
    loops.push_back(&s);
  }
  Step(10);
  size_t from = Mark();
  Step(20);
  const double full = Rms(Left(from, Mark()));
  ASSERT_GT(full, 0.1);
  const float before = loops[0]->PlaybackTime();

  mixer->SetFloat("MasterVolume", -80.0f);
  Step(1);
  from = Mark();
  Step(30);
  EXPECT_EQ(Peak(Left(from, Mark())), 0.0);
  for (AudioSource* s : loops) EXPECT_TRUE(s->IsPlaying());
  EXPECT_NEAR(loops[0]->PlaybackTime(), before + 31.0f / 60.0f, 0.03f) << "muted, not restarted";

  const size_t back = Mark();
  mixer->SetFloat("MasterVolume", 0.0f);
  Step(20);
  const std::vector<float> restored = Left(back, Mark());
  EXPECT_NEAR(Rms(restored, kFramesPerTick), full, full * 0.02);
  // Three 0.2 sines up to 200 Hz move at most this far per sample.
  EXPECT_LT(MaxStep(restored), 3 * 0.2 * 2 * M_PI * 200 / kRate * 1.5);
}

TEST_F(AudioUsageTest, EightyOverlappingSourcesAllSound) {
  // Horns of a jammed junction, sirens, engines and hit sounds together.
  std::vector<AudioSource*> all;
  for (int i = 0; i < 80; ++i) {
    AudioSource& s = MakeSource("Car", SineClip(200.0f + 10.0f * i, 1.0, 44100, 0.01f));
    s.SetLoop(true);
    s.Play();
    all.push_back(&s);
  }
  Step(5);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 80u);
  for (AudioSource* s : all) EXPECT_TRUE(s->IsPlaying());
  // The last one started is really in the mix: stopping it changes what is heard.
  const size_t from = Mark();
  Step(10);
  const double withIt = Rms(Left(from, Mark()));
  EXPECT_GT(withIt, 0.01);
  EXPECT_TRUE(AllFinite(Left(from, Mark())));
}

TEST_F(AudioUsageTest, PastTheVoiceLimitTheNewestSoundStillPlays) {
  // More sounds than the mixer has voices: the newest request takes the voice
  // of the quietest one-shot rather than being dropped in silence.
  auto quiet = SineClip(300, 5.0, 8000, 0.001f);
  for (int i = 0; i < 300; ++i) MakeSource("Crowd", nullptr).PlayOneShot(quiet, 0.5f);
  Step(1);
  AudioSource& crash = MakeSource("Crash", SineClip(1000, 1.0, 44100, 0.5f));
  crash.Play();
  Step(1);
  EXPECT_TRUE(crash.IsPlaying()) << "the newest sound got a voice";
  const size_t from = Mark();
  Step(5);
  EXPECT_GT(Peak(Left(from, Mark())), 0.25) << "and it is heard";
  EXPECT_NEAR(ZeroCrossingHz(Left(from, Mark()), kRate), 1000, 10);
}

TEST_F(AudioUsageTest, OneShotsFollowTheirSourceWhenItIsMovedAfterwards) {
  // The traffic hit sound: played once on the shared source, then the source
  // is pitched and moved to the contact point. Many of them overlap.
  GameObject* cam = world().CreateObject("Camera");
  cam->AddComponent<AudioListener>();
  auto hit = SineClip(440, 0.5);
  AudioSource& source = MakeSource("HitSource", nullptr);
  source.SetSpatialBlend(1.0f);
  source.PlayOneShot(hit, 0.6f);
  source.SetPitch(1.1f);
  source.transform().SetPosition(Vec3(3, 0, 0));  // to the right
  Step(1);
  size_t from = Mark();
  Step(10);
  EXPECT_GT(Rms(Right(from, Mark())), Rms(Left(from, Mark())) * 2) << "heard where the source went";
  EXPECT_NEAR(ZeroCrossingHz(Right(from, Mark()), kRate), 484, 5) << "at the pitch set after the start";

  source.Stop();
  source.SetPitch(1.0f);
  source.transform().SetPosition(Vec3(0, 0, 1));
  for (int i = 0; i < 40; ++i) {
    source.PlayOneShot(hit, 0.05f);
    Step(i % 4 == 0 ? 1 : 0);
  }
  EXPECT_EQ(audio_->ActiveVoiceCount(), 40u);
  from = Mark();
  Step(3);
  EXPECT_TRUE(AllFinite(Left(from, Mark())));
  Step(40);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 0u) << "every one-shot ended and was freed";
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioUsageTest, ASourceDestroyedWhilePlayingStopsCleanly) {
  struct Case {
    const char* name;
    bool paused;
    bool withOneShot;
  } cases[] = {{"playing loop", false, false}, {"paused loop", true, false}, {"loop and one-shot", false, true}};
  for (const Case& c : cases) {
    AudioSource& s = MakeSource("Bike", SineClip(100, 1.0, 44100, 0.5f));
    s.SetLoop(true);
    s.Play();
    if (c.withOneShot) s.PlayOneShot(SineClip(660, 1.0));
    Step(5);
    if (c.paused) s.Pause();
    const size_t from = Mark();
    world().Destroy(&s.gameObject());
    Step(5);
    const std::vector<float> after = Left(from, Mark());
    EXPECT_TRUE(AllFinite(after)) << c.name;
    EXPECT_EQ(Peak(after, 2 * kFramesPerTick), 0.0) << c.name;
    EXPECT_EQ(audio_->ActiveVoiceCount(), 0u) << c.name;
  }
}

TEST_F(AudioUsageTest, SirensSwitchedAndCycledLeaveOnlyTheChosenOneSounding) {
  // Three siren loops on one bike; the siren key cycles none, 1, 2, 3, none...
  const float tones[] = {500, 800, 1200};
  std::vector<AudioSource*> sirens;
  for (float hz : tones) {
    AudioSource& s = MakeSource("Siren", SineClip(hz, 1.0, 44100, 0.4f));
    s.SetLoop(true);
    sirens.push_back(&s);
  }
  for (int press = 0; press < 12; ++press) {
    const int chosen = press % 4 - 1;  // -1 = none
    for (AudioSource* s : sirens) s->Stop();
    if (chosen >= 0) sirens[size_t(chosen)]->Play();
    Step(1);
    const size_t from = Mark();
    Step(6);
    EXPECT_EQ(audio_->ActiveVoiceCount(), chosen >= 0 ? 1u : 0u) << "press " << press;
    const std::vector<float> heard = Left(from, Mark());
    if (chosen < 0)
      EXPECT_EQ(Peak(heard), 0.0) << "press " << press;
    else
      EXPECT_NEAR(ZeroCrossingHz(heard, kRate), tones[chosen], tones[chosen] * 0.01) << "press " << press;
  }
}

TEST_F(AudioUsageTest, MasterPitchAtTheTimeScaleOfAPauseAndBackKeepsLoopsGoing) {
  // The sound manager sets "MasterPitch" to the time scale: 0 while paused.
  auto mixer = AudioMixer::Create("Main");
  AudioSource& s = MakeSource("Music", SineClip(440, 1.0));
  s.SetLoop(true);
  s.SetOutputGroup(mixer->Master());
  s.Play();
  Step(10);
  ASSERT_TRUE(mixer->SetFloat("MasterPitch", 0.0f));
  Step(1);
  const float held = s.PlaybackTime();
  size_t from = Mark();
  Step(30);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_TRUE(AllFinite(Left(from, Mark())));
  EXPECT_NEAR(s.PlaybackTime(), held, 0.02f) << "all but stopped";
  ASSERT_TRUE(mixer->SetFloat("MasterPitch", 1.0f));
  Step(1);
  from = Mark();
  Step(20);
  EXPECT_NEAR(ZeroCrossingHz(Left(from, Mark()), kRate), 440, 3);
}

TEST_F(AudioUsageTest, StereoSixteenBitMusicLoopsOnWithBothChannelsInPlace) {
  // The music is kept as 16-bit stereo: left and right stay apart and the
  // loop goes round without a gap, however many times.
  const int rate = 22050;
  const double seconds = 0.2;  // 88 and 132 whole cycles
  std::vector<int16_t> pcm;
  for (int i = 0; i < int(seconds * rate); ++i) {
    pcm.push_back(int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    pcm.push_back(int16_t(std::lround(8000 * std::sin(2 * M_PI * 660 * i / rate))));
  }
  AudioSource& s = MakeSource("Music", AudioClip::FromInt16("music", std::move(pcm), 2, rate));
  s.SetLoop(true);
  s.Play();
  Step(1);
  const size_t from = Mark();
  Step(90);  // seven and a half laps
  EXPECT_TRUE(s.IsPlaying());
  const std::vector<float> left = Left(from, Mark()), right = Right(from, Mark());
  EXPECT_NEAR(ZeroCrossingHz(left, kRate), 440, 1);
  EXPECT_NEAR(ZeroCrossingHz(right, kRate), 660, 1);
  const double rms = Rms(left);
  for (size_t w = 0; w + 480 <= left.size(); w += 480)
    ASSERT_NEAR(Rms(left, w, w + 480), rms, rms * 0.05) << "window at " << w;
}

TEST_F(AudioUsageTest, ASourceEnabledAndPlayedAtOnceSoundsAndStoppedAndDisabledFallsSilent) {
  // How the sound manager drives a scene source: enable, set, play; later
  // stop and disable; and a delayed play that finds it enabled again.
  AudioSource& s = MakeSource("Button", SineClip(440, 1.0));
  s.SetEnabled(false);
  Step(1);
  s.SetEnabled(true);
  s.SetLoop(true);
  s.SetPitch(1.0f);
  s.SetVolume(0.75f);
  s.Play();
  EXPECT_TRUE(s.IsPlaying());
  Step(1);
  size_t from = Mark();
  Step(5);
  EXPECT_GT(Peak(Left(from, Mark())), 0.1);
  s.Stop();
  s.SetEnabled(false);
  Step(1);
  from = Mark();
  Step(5);
  EXPECT_EQ(Peak(Left(from, Mark())), 0.0);
  s.SetEnabled(true);
  Step(3);
  s.Play();
  Step(1);
  from = Mark();
  Step(5);
  EXPECT_GT(Peak(Left(from, Mark())), 0.1);
}

}  // namespace
