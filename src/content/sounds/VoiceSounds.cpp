// The rider's pain cries: a glottal pulse train, with the roughness of a
// strained voice, shaped by three formant resonances that glide from one
// vowel to another ("ow", "argh", "ugh", "aah").
#include <algorithm>
#include <cmath>

#include "content/sounds/SoundRecipes.h"

namespace content::recipes {

using namespace synth;

namespace {

struct Vowel {
  double f1, f2, f3;
};
constexpr Vowel kA{800, 1200, 2800}, kU{350, 700, 2500}, kUh{620, 1180, 2400}, kO{480, 850, 2700};

struct Cry {
  double seconds;
  double f0Start, f0End;
  Vowel from, to;
  float rough;     // jitter, shimmer and a growling subharmonic
  float breath;    // aspiration noise
  double vibrato;  // depth in semitones, at 6 Hz
  uint32_t seed;
};

float GlottalPulse(double phase) {
  if (phase < 0.4) return float(0.5 * (1.0 - std::cos(M_PI * phase / 0.4)));
  if (phase < 0.56) return float(std::cos(M_PI * (phase - 0.4) / 0.32));
  return 0.0f;
}

Buffer Voice(int rate, const Cry& c) {
  const size_t n = static_cast<size_t>(c.seconds * rate);
  Buffer out(n);
  Noise noise(c.seed);
  Biquad f1, f2, f3;
  OnePole jitterLp;
  jitterLp.SetLowPass(30, rate);
  double phase = 0;
  float prevPulse = 0;
  int pulseIndex = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate, u = t / c.seconds;
    if (i % 32 == 0) {
      const double k = std::clamp((u - 0.1) / 0.6, 0.0, 1.0);  // the vowel turns in the middle
      const double e = k * k * (3 - 2 * k);
      f1.Set(Biquad::Type::BandPass, c.from.f1 + e * (c.to.f1 - c.from.f1), 8, rate);
      f2.Set(Biquad::Type::BandPass, c.from.f2 + e * (c.to.f2 - c.from.f2), 12, rate);
      f3.Set(Biquad::Type::BandPass, c.from.f3 + e * (c.to.f3 - c.from.f3), 16, rate);
    }
    const double semis = c.vibrato * std::sin(kTau * 6 * t) + 2.0 * c.rough * jitterLp.Process(noise.White());
    const double f0 = (c.f0Start + (c.f0End - c.f0Start) * u) * std::pow(2.0, semis / 12);
    phase += f0 / rate;
    if (phase >= 1.0) {
      phase -= 1.0;
      ++pulseIndex;
    }
    float amp = 1.0f + c.rough * 0.3f * noise.White();
    if (pulseIndex % 2) amp *= 1.0f - 0.5f * c.rough;
    const float pulse = amp * GlottalPulse(phase);
    const float source = (pulse - prevPulse) * 8.0f + c.breath * noise.White();
    prevPulse = pulse;
    const float v = f1.Process(source) + 0.6f * f2.Process(source) + 0.3f * f3.Process(source);
    const double env = std::min(1.0, t / 0.03) * (u < 0.6 ? 1.0 : std::exp(-(u - 0.6) / 0.12));
    out[i] = float(env) * v;
  }
  FadeEdges(out, 16, static_cast<size_t>(0.03 * rate));
  Normalize(out, 0.85f);
  return out;
}

}  // namespace

Buffer PainCry(int rate, int variant) {
  static const Cry cries[] = {
      {0.45, 330, 220, kA, kU, 0.15f, 0.15f, 0.0, 201},   // "ow!"
      {0.70, 210, 150, kUh, kUh, 0.6f, 0.25f, 0.0, 203},  // "argh"
      {0.30, 180, 140, kUh, kO, 0.3f, 0.35f, 0.0, 205},   // "ugh"
      {0.65, 390, 300, kA, kA, 0.2f, 0.1f, 0.4, 207},     // "aah!"
  };
  return Voice(rate, cries[std::clamp(variant, 0, 3)]);
}

}  // namespace content::recipes
