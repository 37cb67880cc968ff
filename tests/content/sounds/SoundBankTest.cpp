// The sound bank measured: every sound exists and is sane, loops have no
// seam, the sirens sweep where they should (heard through the capture
// backend), the engine keeps its twin-cylinder beat, the music is long,
// full and continuous, and the sound check plays everything headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "content/sounds/SoundBank.h"
#include "content/sounds/SoundCheck.h"
#include "content/sounds/SoundRecipes.h"
#include "engine/audio/AudioMeasure.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"
#include "support/SceneFixture.h"

using namespace content;
using namespace audio_test;

namespace {

// Strongest frequency of x[from, from + n) between lo and hi: a coarse
// Goertzel scan, then a fine one around the best bin.
double DominantHz(const std::vector<float>& x, size_t from, size_t n, int rate, double lo, double hi) {
  auto power = [&](double hz) {
    const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
      const double s = hann * x[from + i] + c * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
  };
  double best = lo, bestPower = -1;
  for (double hz = lo; hz <= hi; hz += 20)
    if (double p = power(hz); p > bestPower) bestPower = p, best = hz;
  const double centre = best;
  for (double hz = centre - 20; hz <= centre + 20; hz += 2)
    if (double p = power(hz); p > bestPower) bestPower = p, best = hz;
  return best;
}

std::vector<float> Mono(const engine::AudioClip& clip, int channel = 0) {
  std::vector<float> out(static_cast<size_t>(clip.Frames()));
  for (int64_t f = 0; f < clip.Frames(); ++f) out[size_t(f)] = clip.Sample(f, channel);
  return out;
}

class SoundBankTest : public ::testing::Test {
 protected:
  static engine::AudioClipPtr Clip(const char* name) { return SoundBank::Shared().Get(name); }
};

TEST_F(SoundBankTest, EverySoundIsMadeUnderAStableUniqueNameAndIsSane) {
  const char* required[] = {"IdleEngine",  "LowEngine",        "HighEngine",  "SwitchGear",    "Nitro",
                            "LowCrash",    "Stinger",          "Wail",        "Yelp",          "CarHorn",
                            "HitSound",    "SmallHitSound",    "WaterSplash", "PainCry1",      "PainCry2",
                            "PainCry3",    "TyreSqueal",       "RoadRumble",  "ConfirmSelect", "CancelSelect",
                            "ErrorSelect", "LeftMove",         "RightMove",   "Select",        "LowSelect",
                            "HighSelect",  "NotificationBeep", "MenuMusic",   "ShopMusic"};
  for (const char* name : required) EXPECT_NE(SoundBank::Find(name), nullptr) << name;
  std::set<std::string> seen;
  for (const SoundInfo& info : SoundBank::Catalogue()) {
    SCOPED_TRACE(info.name);
    EXPECT_TRUE(seen.insert(info.name).second) << "duplicate name";
    engine::AudioClipPtr clip = Clip(info.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), info.name);
    EXPECT_EQ(clip->SampleRate(), info.sampleRate);
    EXPECT_EQ(clip->Channels(), info.channels);
    EXPECT_GT(clip->Length(), 0.05);
    EXPECT_EQ(Clip(info.name), clip) << "made once, then shared";
    double peak = 0;
    for (int64_t f = 0; f < clip->Frames(); ++f)
      for (int ch = 0; ch < clip->Channels(); ++ch) {
        const float v = clip->Sample(f, ch);
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, double(std::fabs(v)));
      }
    EXPECT_GT(peak, 0.3);
    EXPECT_LE(peak, 1.0);
    if (!info.loop) {
      // One-shots end in silence (no click when they stop).
      EXPECT_LT(std::fabs(clip->Sample(clip->Frames() - 1, 0)), 0.01);
    }
  }
  EXPECT_EQ(SoundBank::Shared().PainCries().size(), 4u);
}

TEST_F(SoundBankTest, EverySoundIsFreeOfDcOffset) {
  // An offset thumps when a sound starts and stops, and wastes headroom.
  for (const SoundInfo& info : SoundBank::Catalogue()) {
    engine::AudioClipPtr clip = Clip(info.name);
    for (int ch = 0; ch < clip->Channels(); ++ch) {
      double sum = 0;
      for (int64_t f = 0; f < clip->Frames(); ++f) sum += clip->Sample(f, ch);
      EXPECT_LT(std::fabs(sum / double(clip->Frames())), 2e-4) << info.name << " channel " << ch;
    }
  }
}

TEST_F(SoundBankTest, MenuSoundsAreShortAndUnclipped) {
  for (const char* name : {"ConfirmSelect", "CancelSelect", "ErrorSelect", "LeftMove", "RightMove", "Select",
                           "LowSelect", "HighSelect", "NotificationBeep"}) {
    SCOPED_TRACE(name);
    engine::AudioClipPtr clip = Clip(name);
    EXPECT_LT(clip->Length(), 0.5) << "a button press is answered, not narrated";
    double peak = 0;
    for (int64_t f = 0; f < clip->Frames(); ++f)
      for (int ch = 0; ch < clip->Channels(); ++ch) peak = std::max(peak, double(std::fabs(clip->Sample(f, ch))));
    EXPECT_LT(peak, 1.0);
    for (int ch = 0; ch < clip->Channels(); ++ch) EXPECT_LT(std::fabs(clip->Sample(0, ch)), 0.01) << "starts in silence";
  }
}

TEST_F(SoundBankTest, TheHornSoundsTwoCarHornTonesAThirdApart) {
  // Car horns come in pairs tuned roughly 400 and 500 Hz.
  engine::AudioClipPtr clip = Clip("CarHorn");
  const std::vector<float> x = Mono(*clip);
  const int rate = clip->SampleRate();
  const size_t n = size_t(rate / 4);
  const size_t from = size_t(0.1 * rate);  // the steady part
  std::vector<std::pair<double, double>> spectrum;  // (power, Hz)
  for (double hz = 150; hz <= 1200; hz += 5) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double w = 2 * M_PI * hz * double(i) / rate;
      re += x[from + i] * std::cos(w);
      im += x[from + i] * std::sin(w);
    }
    spectrum.push_back({re * re + im * im, hz});
  }
  std::sort(spectrum.rbegin(), spectrum.rend());
  const double first = spectrum[0].second;
  auto second = std::find_if(spectrum.begin(), spectrum.end(),
                             [&](const std::pair<double, double>& p) { return std::fabs(p.second - first) > 40; });
  ASSERT_NE(second, spectrum.end());
  const double lo = std::min(first, second->second), hi = std::max(first, second->second);
  EXPECT_GE(lo, 300);
  EXPECT_LE(hi, 650);
  EXPECT_GT(hi / lo, 1.12);
  EXPECT_LT(hi / lo, 1.4);
  EXPECT_GT(second->first, spectrum[0].first / 4) << "both tones sound, within 6 dB";
}

TEST_F(SoundBankTest, AnUnknownNameGivesNullAndOneLogLine) {
  testing_support::LogCapture logCapture;
  const size_t before = engine::Log::Count(engine::LogLevel::Error);
  EXPECT_EQ(SoundBank::Shared().Get("NoSuchSound"), nullptr);
  EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error) - before, 1u);
}

TEST_F(SoundBankTest, LoopsHaveNoClickAtTheSeam) {
  for (const SoundInfo& info : SoundBank::Catalogue()) {
    if (!info.loop) continue;
    engine::AudioClipPtr clip = Clip(info.name);
    for (int ch = 0; ch < clip->Channels(); ++ch) {
      // The end of the loop followed by its start, as a looping source plays it.
      std::vector<float> x = Mono(*clip, ch);
      const size_t n = std::min<size_t>(x.size(), 8192);
      std::vector<float> seam(x.end() - long(n), x.end());
      seam.insert(seam.end(), x.begin(), x.begin() + long(n));
      const double ratio = ClickRatio(seam, n);
      if (info.channels == 2) {
        // The music's seam is a downbeat, drums and all: it must sound like
        // any other downbeat of the song, not sharper.
        double worstDownbeat = 0;
        for (int quarter = 1; quarter < 4; ++quarter) {  // both songs have a bar count divisible by 4
          const size_t at = size_t(std::lround(quarter * clip->Length() / 4 * clip->SampleRate()));
          std::vector<float> around(x.begin() + long(at - n), x.begin() + long(at + n));
          worstDownbeat = std::max(worstDownbeat, ClickRatio(around, n));
        }
        EXPECT_LT(ratio, worstDownbeat * 1.2 + 0.5) << info.name << " channel " << ch;
      } else {
        EXPECT_LT(ratio, 2.0) << info.name << " channel " << ch;
      }
    }
  }
}

TEST_F(SoundBankTest, TheRecipesAreDeterministic) {
  for (const char* name : {"Wail", "HitSound", "PainCry2", "RoadRumble"}) {
    const SoundInfo* info = SoundBank::Find(name);
    EXPECT_EQ(info->make(info->sampleRate), Clip(name)->FloatData()) << name;
  }
}

TEST_F(SoundBankTest, EngineLoopsKeepATwinCylinderBeatAndStayClearOfAliasingWhenPitchedUp) {
  // Each loop repeats every two crank turns; its envelope peaks there.
  const struct {
    const char* name;
    double cycleSeconds;
  } cases[] = {{"IdleEngine", 0.12}, {"LowEngine", 0.048}, {"HighEngine", 0.04}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto clip = Clip(c.name);
    std::vector<float> x = Mono(*clip);
    const int rate = clip->SampleRate();
    const double cycles = clip->Length() / c.cycleSeconds;
    EXPECT_NEAR(cycles, std::round(cycles), 1e-6) << "whole engine cycles per loop";
    // Envelope autocorrelation: strongest at one engine cycle, among lags of 0.5 to 1.5 cycles.
    std::vector<float> env(x.size());
    float e = 0;
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < x.size(); ++i) env[i] = e += 0.01f * (std::fabs(x[i]) - e);
    const size_t cycle = size_t(std::lround(c.cycleSeconds * rate));
    size_t bestLag = 0;
    double best = -1e9;
    for (size_t lag = cycle / 2; lag <= cycle * 3 / 2; lag += 4) {
      double s = 0;
      for (size_t i = 0; i < x.size(); i += 2) s += double(env[i]) * env[(i + lag) % x.size()];
      if (s > best) best = s, bestLag = lag;
    }
    EXPECT_NEAR(double(bestLag), double(cycle), cycle * 0.03);
    // Dark enough that, pitched up three times, the loop stays clear of the top of the band.
    double hpEnergy = 0, energy = 0, prev = 0;
    for (float v : x) {
      energy += double(v) * v;
      const double d = v - prev;  // first difference: a rough high-pass
      prev = v;
      hpEnergy += d * d;
    }
    // For a sine of f the first difference has (2 sin(pi f / rate))^2 of its energy.
    const double brightness = hpEnergy / energy;
    const double brightnessAt5k = std::pow(2 * std::sin(M_PI * 5000 / rate), 2);
    EXPECT_LT(brightness, brightnessAt5k) << "centre of energy below 5 kHz";
  }
}

TEST_F(SoundBankTest, MusicLoopsAreLongFullAndNeverDropOut) {
  for (const char* name : {"MenuMusic", "ShopMusic"}) {
    SCOPED_TRACE(name);
    auto clip = Clip(name);
    EXPECT_GE(clip->Length(), 30.0);
    EXPECT_LE(clip->Length(), 60.0);
    std::vector<float> left = Mono(*clip, 0), right = Mono(*clip, 1);
    const size_t window = size_t(clip->SampleRate());
    for (size_t w = 0; w + window <= left.size(); w += window)
      EXPECT_GT(Rms(left, w, w + window) + Rms(right, w, w + window), 0.05) << "second " << w / window;
    // Bass under it and something above: the strongest tone of a bar's
    // first beat lies in the bass range, and there is energy well above.
    EXPECT_LT(DominantHz(left, 0, 4096, clip->SampleRate(), 30, 2000), 200);
    EXPECT_NE(left, right) << "a stereo mix, not mono twice";
  }
}

class BankCaptureTest : public testing_support::SceneFixture {
 protected:
  BankCaptureTest() {
    engine::AudioOptions o;
    o.backend = engine::AudioBackendKind::Capture;
    o.keepCaptureInMemory = true;
    audio_ = &engine::AudioSystem::Install(world(), o);
  }
  // Plays the siren for `seconds` and returns the dominant frequency of each 20 ms of what was heard.
  std::vector<double> SweepHeard(const char* name, double seconds) {
    auto* s = world().CreateObject(name)->AddComponent<engine::AudioSource>(SoundBank::Shared().Get(name));
    s->SetLoop(true);
    const size_t from = audio_->CapturedSamples().size() / 2;
    s->Play();
    StepSeconds(seconds);
    world().DestroyImmediate(&s->gameObject());
    std::vector<float> left = Channel(audio_->CapturedSamples(), from, SIZE_MAX, 0);
    const int rate = audio_->CaptureSampleRate();
    const size_t n = size_t(rate / 50);
    std::vector<double> hz;
    for (size_t w = 0; w + n <= left.size(); w += n) hz.push_back(DominantHz(left, w, n, rate, 400, 2000));
    return hz;
  }
  engine::AudioSystem* audio_;
};

TEST_F(BankCaptureTest, TheWailRisesAndFallsBetween600And1400HzEveryTwoSeconds) {
  std::vector<double> hz = SweepHeard("Wail", 4.0);
  ASSERT_GE(hz.size(), 190u);
  const auto [lo, hi] = std::minmax_element(hz.begin(), hz.end());
  EXPECT_NEAR(*lo, 600, 40);
  EXPECT_NEAR(*hi, 1400, 40);
  // Highest half-way through each 2 s sweep (windows of 20 ms: 50, then 150).
  const size_t top1 = size_t(std::max_element(hz.begin(), hz.begin() + 100) - hz.begin());
  const size_t top2 = size_t(std::max_element(hz.begin() + 100, hz.begin() + 190) - hz.begin());
  EXPECT_NEAR(double(top1), 50, 4);
  EXPECT_NEAR(double(top2 - top1), 100, 4);
  // Slowly: no jump of more than 50 Hz between neighbouring 20 ms windows.
  for (size_t i = 1; i < hz.size(); ++i) EXPECT_LT(std::fabs(hz[i] - hz[i - 1]), 50) << i;
}

TEST_F(BankCaptureTest, TheYelpCoversTheSameRangeInFastCyclesAndTheStingerWarblesHigh) {
  std::vector<double> yelp = SweepHeard("Yelp", 1.2);
  // Windows of 20 ms are coarse against a 0.3 s cycle: the extremes come within ~60 Hz.
  const auto [ylo, yhi] = std::minmax_element(yelp.begin(), yelp.end());
  EXPECT_NEAR(*ylo, 620, 60);
  EXPECT_NEAR(*yhi, 1380, 60);
  int peaks = 0;  // one top per 0.3 s cycle
  for (size_t i = 1; i + 1 < yelp.size(); ++i)
    if (yelp[i] > 1250 && yelp[i] >= yelp[i - 1] && yelp[i] > yelp[i + 1]) ++peaks;
  EXPECT_NEAR(peaks, 4, 1);

  // The stinger is too quick for 20 ms windows: count zero crossings instead
  // (its harmonics are weak enough to keep two per cycle).
  auto* s = world().CreateObject("Stinger")->AddComponent<engine::AudioSource>(SoundBank::Shared().Get("Stinger"));
  s->SetLoop(true);
  const size_t from = audio_->CapturedSamples().size() / 2;
  s->Play();
  StepSeconds(1.0);
  std::vector<float> heard = Channel(audio_->CapturedSamples(), from + 800, SIZE_MAX, 0);
  EXPECT_NEAR(ZeroCrossingHz(heard, 48000), 1350, 30) << "a high warble";
  double lo = 1e9, hi = 0;
  for (size_t w = 0; w + 240 <= heard.size(); w += 240) {
    const double hz = ZeroCrossingHz(heard, 48000, w, w + 240);
    lo = std::min(lo, hz), hi = std::max(hi, hz);
  }
  EXPECT_LT(lo, 1150);
  EXPECT_GT(hi, 1550);
  EXPECT_NEAR(recipes::StingerHz(0.0), 1050, 1);
  EXPECT_NEAR(recipes::StingerHz(0.05), 1650, 1);
}

TEST_F(BankCaptureTest, EngineLoopsBeatAtMotorbikeRevsFromPitchOneToThree) {
  // What is heard, played as the game plays it (pitch 1 to 3 as the revs
  // rise): the beat (two firings per two crank turns) follows the pitch and
  // gives the revs of a twin, the strongest partial its throat; the loop the
  // game holds longest keeps its beat steady as it goes round.
  const struct {
    const char* name;
    double cycleSeconds;    // two crank turns at pitch 1
    double minRpm, maxRpm;  // at pitch 1
    bool steady;            // checked for an even beat and no gaps
  } cases[] = {{"IdleEngine", 0.12, 800, 1500, false},
               {"LowEngine", 0.048, 1500, 4500, true},
               {"HighEngine", 0.04, 1500, 4500, false}};
  const int rate = audio_->CaptureSampleRate();
  for (const auto& c : cases) {
    for (float pitch : {1.0f, 2.0f, 3.0f}) {
      SCOPED_TRACE(std::string(c.name) + " at pitch " + std::to_string(pitch));
      auto* s = world().CreateObject("Engine")->AddComponent<engine::AudioSource>(SoundBank::Shared().Get(c.name));
      s->SetLoop(true);
      s->SetPitch(pitch);
      const size_t from = audio_->CapturedSamples().size() / 2 + 800;
      s->Play();
      StepSeconds(c.steady ? 1.5 : 1.0);
      world().DestroyImmediate(&s->gameObject());
      std::vector<float> x = Channel(audio_->CapturedSamples(), from, SIZE_MAX, 0);
      std::vector<float> env(x.size());
      float e = 0;
      for (size_t i = 0; i < x.size(); ++i) env[i] = e += 0.01f * (std::fabs(x[i]) - e);
      const size_t expected = size_t(std::lround(c.cycleSeconds / pitch * rate));
      // The strongest envelope repeat among lags from lo to hi.
      auto beat = [&](size_t lo, size_t hi) {
        size_t bestLag = 0;
        double best = -1e9;
        for (size_t lag = lo; lag <= hi; ++lag) {
          double sum = 0;
          for (size_t i = 0; i + lag < env.size(); i += 3) sum += double(env[i]) * env[i + lag];
          if (sum > best) best = sum, bestLag = lag;
        }
        return bestLag;
      };
      const double rpm = 2 * 60.0 / (double(beat(expected / 2, expected * 3 / 2)) / rate);
      EXPECT_GE(rpm, c.minRpm * pitch * 0.97);
      EXPECT_LE(rpm, c.maxRpm * pitch * 1.03);
      EXPECT_LE(rpm, 13500) << "no road bike revs higher";
      const double throat = DominantHz(x, 0, size_t(rate / 2), rate, 20, 3000);
      EXPECT_GE(throat, 40 * pitch);
      EXPECT_LE(throat, 600 * pitch);
      if (!c.steady) continue;
      EXPECT_NEAR(double(beat(expected * 2 / 3, expected * 4 / 3)), double(expected), expected * 0.03);
      const size_t window = 4800;  // 0.1 s
      const double rms = Rms(x);
      for (size_t w = 0; w + window <= x.size(); w += window)
        EXPECT_NEAR(Rms(x, w, w + window), rms, rms * 0.35) << "0.1 s window at " << w;
    }
  }
}

TEST_F(BankCaptureTest, TheSoundCheckPlaysEveryBankSoundInTurnHeadless) {
  // Capture without keeping samples: the whole check in frame time.
  engine::World w;
  engine::AudioOptions o;
  o.backend = engine::AudioBackendKind::Capture;
  engine::AudioSystem::Install(w, o);
  std::ostringstream out;
  EXPECT_EQ(RunSoundCheck(w, out), 0);
  const std::string text = out.str();
  size_t at = 0;
  for (const SoundInfo& info : SoundBank::Catalogue()) {
    const size_t found = text.find(std::string(info.name) + " - ", at);
    ASSERT_NE(found, std::string::npos) << info.name << " printed, in catalogue order";
    at = found;
  }
  EXPECT_NE(text.find("Sound check done"), std::string::npos);
}

}  // namespace
