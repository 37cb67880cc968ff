// Hits (traffic collisions, hard and soft), the water splash, tyre squeal
// and road rumble.
#include <cmath>

#include "content/sounds/SoundRecipes.h"

namespace content::recipes {

using namespace synth;

namespace {

// A struck panel: a thump, a burst of noise and a few decaying body modes.
Buffer Impact(int rate, double seconds, double thumpHz, float thump, double noiseHz, float crunch, const double* modes,
              int modeCount, double modeDecay, uint32_t seed) {
  Buffer out(static_cast<size_t>(seconds * rate), 0.0f);
  Noise noise(seed);
  Biquad lp(Biquad::Type::LowPass, noiseHz, 0.8, rate);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / rate;
    phase += kTau * thumpHz * (0.6 + 0.4 * std::exp(-t / 0.03)) / rate;
    float v = thump * float(std::sin(phase)) * Decay(t, 0.06);
    v += crunch * lp.Process(noise.White()) * Decay(t, 0.05);
    for (int m = 0; m < modeCount; ++m)
      v += 0.25f / (1 + m) * float(std::sin(kTau * modes[m] * t)) * Decay(t, modeDecay / (1 + 0.5 * m));
    out[i] = v;
  }
  FadeEdges(out, 3, static_cast<size_t>(0.03 * rate));
  Normalize(out, 0.9f);
  return out;
}

}  // namespace

Buffer HardHit(int rate) {
  const double modes[] = {217, 563, 1043, 1610, 2450};
  return Impact(rate, 0.7, 75, 1.0f, 5000, 1.2f, modes, 5, 0.25, 101);
}

Buffer SoftHit(int rate) {
  const double modes[] = {420, 910};
  return Impact(rate, 0.3, 110, 1.0f, 1200, 0.7f, modes, 2, 0.05, 103);
}

Buffer WaterSplash(int rate) {
  Buffer out(static_cast<size_t>(1.1 * rate), 0.0f);
  Noise noise(107);
  // The body of the splash: noise whose brightness falls as it settles.
  Biquad lp;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / rate;
    if (i % 32 == 0) lp.Set(Biquad::Type::LowPass, 900 + 6000 * std::exp(-t / 0.12), 0.9, rate);
    const float env = float(std::min(1.0, t / 0.01)) * Decay(t, 0.22);
    out[i] = env * lp.Process(noise.White());
  }
  // Droplets: tiny rising chirps, thick at first, then sparse.
  Noise drops(109);
  for (int k = 0; k < 60; ++k) {
    const double at = 0.03 + 0.9 * std::pow(drops.Range(0, 1), 2.0);
    const double hz = drops.Range(700, 2600), len = drops.Range(0.008f, 0.025f);
    Buffer drop(static_cast<size_t>(len * rate));
    double phase = 0;
    for (size_t i = 0; i < drop.size(); ++i) {
      const double t = double(i) / rate;
      phase += kTau * hz * (1 + 2.5 * t / len) / rate;
      drop[i] = float(std::sin(phase) * std::sin(0.5 * kTau * t / len));
    }
    MixAt(out, drop, static_cast<long>(at * rate), drops.Range(0.05f, 0.25f) * float(std::exp(-at / 0.6)));
  }
  FadeEdges(out, 8, static_cast<size_t>(0.08 * rate));
  Normalize(out, 0.9f);
  return out;
}

Buffer TyreSqueal(int rate) {
  // Rubber stick-slip: a squealing tone that wavers, over a hiss.
  const double seconds = 1.0;
  const size_t n = static_cast<size_t>(seconds * rate);
  std::vector<double> hz(n);
  double cycles = 0;
  for (size_t i = 0; i < n; ++i) {
    const double p = kTau * double(i) / n;  // wobbles with whole periods per loop
    hz[i] = 1150 + 60 * std::sin(3 * p) + 35 * std::sin(7 * p + 1.0) + 20 * std::sin(17 * p + 2.0);
    cycles += hz[i] / rate;
  }
  const double tune = std::round(cycles) / cycles;
  Buffer hiss(n);
  Noise noise(113);
  for (float& x : hiss) x = noise.White();
  Biquad bp(Biquad::Type::BandPass, 2200, 1.5, rate);
  ProcessLoop(hiss, [&](float x) { return bp.Process(x); });
  Buffer out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double p = kTau * phase;
    const double chatter = 0.75 + 0.25 * std::sin(kTau * 40.0 * double(i) / n);  // 40 per loop
    out[i] = float(chatter * (std::sin(p) + 0.35 * std::sin(2 * p) + 0.15 * std::sin(3 * p))) + 0.5f * hiss[i];
    phase += hz[i] * tune / rate;
    phase -= std::floor(phase);
  }
  Normalize(out, 0.8f);
  return out;
}

Buffer RoadRumble(int rate) {
  // Tyres rolling on asphalt: a low, grainy roar with the tread's hum.
  const size_t n = static_cast<size_t>(1.0 * rate);
  Buffer out(n);
  Noise noise(127);
  for (float& x : out) x = noise.White();
  Buffer grit = out;
  Biquad lp1(Biquad::Type::LowPass, 260, 0.8, rate), lp2(Biquad::Type::LowPass, 260, 0.8, rate);
  ProcessLoop(out, [&](float x) { return lp2.Process(lp1.Process(x)); });
  Biquad bp(Biquad::Type::BandPass, 1200, 1.0, rate);
  ProcessLoop(grit, [&](float x) { return bp.Process(x); });
  for (size_t i = 0; i < n; ++i) {
    const double p = kTau * double(i) / n;
    const float hum = 0.8f + 0.2f * float(std::sin(18 * p));  // tread: 18 per loop
    out[i] = hum * (out[i] * 4.0f + 0.04f * float(std::sin(95 * p))) + 0.08f * grit[i];
  }
  Normalize(out, 0.7f);
  return out;
}

}  // namespace content::recipes
