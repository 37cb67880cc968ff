// The motorbike's engine, gearbox, boost and crash.
//
// The engine loops model a V-twin: two firings per two crank turns, 270° and
// 450° apart, which gives a bike its loping beat. Each firing is an exhaust
// pulse (a click and a burst of noise) rung through the resonances of the
// pipe; the pattern repeats exactly over the loop and the filters run a
// second lap, so the loop has no seam.
#include <cmath>

#include "content/sounds/SoundRecipes.h"

namespace content::recipes {

using namespace synth;

namespace {

struct EngineVoice {
  double cycleSeconds;  // two crank turns
  int cycles;           // per loop
  float pulseNoise;     // breath of each firing
  float jitter;         // per-firing strength variation
  double pipeHz[4];     // exhaust resonances
  float pipeGain[4];
  double lowPassHz;
  float intake;  // steady intake roar
  uint32_t seed;
};

Buffer Engine(int rate, const EngineVoice& v) {
  const size_t cycle = static_cast<size_t>(std::lround(v.cycleSeconds * rate));
  Buffer exc(cycle * v.cycles, 0.0f);
  Noise noise(v.seed);
  const double firing[2] = {0.0, 270.0 / 720.0};
  const size_t burst = static_cast<size_t>(0.012 * rate);
  for (int c = 0; c < v.cycles; ++c) {
    for (double f : firing) {
      const float strength = 1.0f + v.jitter * noise.White();
      // No two firings land exactly alike: strength and timing wander a little.
      const double when = 0.01 + f + 0.05 * v.jitter * noise.White();  // in cycles
      const size_t at = c * cycle + static_cast<size_t>(when * cycle);
      exc[at % exc.size()] += 3.0f * strength;
      for (size_t i = 0; i < burst; ++i)
        exc[(at + i) % exc.size()] += v.pulseNoise * strength * noise.White() * Decay(double(i) / rate, 0.004);
    }
  }
  // Crank and intake: a little steady noise through the same pipe.
  for (float& x : exc) x += v.intake * noise.White();

  Buffer out(exc.size(), 0.0f);
  for (int k = 0; k < 4; ++k) {
    Buffer band = exc;
    Biquad bp(Biquad::Type::BandPass, v.pipeHz[k], 4.0, rate);
    ProcessLoop(band, [&](float x) { return bp.Process(x); });
    for (size_t i = 0; i < out.size(); ++i) out[i] += v.pipeGain[k] * band[i];
  }
  Biquad lp(Biquad::Type::LowPass, v.lowPassHz, 0.7, rate);
  ProcessLoop(out, [&](float x) { return lp.Process(x); });
  // Driven into saturation: the pulses bark instead of tick, and the beat
  // sounds full at any volume.
  Normalize(out, 1.0f);
  for (float& x : out) x = std::tanh(2.2f * x);
  Normalize(out, 0.85f);
  return out;
}

}  // namespace

Buffer EngineIdle(int rate) {
  // ~1,000 rpm: a slow, even-tempered lope.
  return Engine(rate, {0.12, 10, 0.8f, 0.12f, {70, 140, 310, 620}, {1.0f, 0.7f, 0.35f, 0.12f}, 1800, 0.02f, 11});
}

Buffer EngineLow(int rate) {
  // ~2,500 rpm at pitch 1: deep and round under part throttle.
  return Engine(rate, {0.048, 24, 1.0f, 0.08f, {90, 180, 400, 800}, {1.0f, 0.8f, 0.45f, 0.2f}, 2600, 0.03f, 23});
}

Buffer EngineHigh(int rate) {
  // ~3,000 rpm at pitch 1 on full throttle: harder pulses, more bite and roar.
  return Engine(rate, {0.04, 24, 1.6f, 0.06f, {110, 230, 520, 1100}, {1.0f, 0.9f, 0.6f, 0.35f}, 4000, 0.06f, 37});
}

Buffer GearSwitch(int rate) {
  Buffer out(static_cast<size_t>(0.2 * rate), 0.0f);
  Noise noise(41);
  Biquad click(Biquad::Type::HighPass, 2500, 0.7, rate);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / rate;
    // The lever's click, the dog rings' clunk, and a small rattle after.
    float v = click.Process(noise.White()) * Decay(t, 0.003);
    v += 0.8f * float(std::sin(kTau * 140 * t)) * Decay(t, 0.035);
    v += 0.4f * float(std::sin(kTau * 310 * t)) * Decay(t, 0.02);
    if (t > 0.045) v += 0.35f * click.Process(noise.White()) * Decay(t - 0.045, 0.004);
    out[i] = v;
  }
  FadeEdges(out, 8, 64);
  Normalize(out, 0.8f);
  return out;
}

Buffer BoostWhoosh(int rate) {
  // A jet-like rush: noise through a band that sweeps once per loop, a low
  // roar under it and a faint turbine whistle.
  const size_t n = static_cast<size_t>(1.5 * rate);
  Buffer noiseLoop(n);
  Noise noise(53);
  for (float& x : noiseLoop) x = noise.White();
  Buffer out(n, 0.0f);
  Buffer band = noiseLoop;
  Biquad bp;
  size_t i = 0;
  ProcessLoop(band, [&](float x) {
    if (i % 32 == 0) {
      const double phase = double(i % n) / n;
      bp.Set(Biquad::Type::BandPass, 1500 + 900 * std::sin(kTau * phase), 1.2, rate);
    }
    ++i;
    return bp.Process(x);
  });
  Buffer low = noiseLoop;
  Biquad lp(Biquad::Type::LowPass, 300, 0.7, rate);
  ProcessLoop(low, [&](float x) { return lp.Process(x); });
  const double whistleHz = std::round(2200.0 * 1.5) / 1.5;  // whole cycles per loop
  for (size_t k = 0; k < n; ++k) {
    const double t = double(k) / rate;
    out[k] = band[k] * 1.4f + low[k] * 1.2f + 0.05f * float(std::sin(kTau * whistleHz * t));
  }
  Normalize(out, 0.8f);
  return out;
}

Buffer CrashThud(int rate) {
  Buffer out(static_cast<size_t>(1.3 * rate), 0.0f);
  Noise noise(67);
  Biquad body(Biquad::Type::LowPass, 700, 0.8, rate);
  Biquad scrape(Biquad::Type::BandPass, 3000, 2.0, rate);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / rate;
    // The body hitting the road: a falling thump and a heavy burst.
    phase += kTau * (30 + 50 * std::exp(-t / 0.08)) / rate;
    float v = 1.2f * float(std::sin(phase)) * Decay(t, 0.25);
    v += 1.4f * body.Process(noise.White()) * Decay(t, 0.18);
    // Metal scraping along, wavering.
    const float waver = 0.6f + 0.4f * float(std::sin(kTau * 13 * t));
    v += 0.35f * scrape.Process(noise.White()) * waver * Decay(t, 0.5) * float(t > 0.05);
    out[i] = v;
  }
  // Bits of debris clattering down.
  Noise when(71);
  for (int k = 0; k < 9; ++k) {
    const long at = static_cast<long>(when.Range(0.12f, 1.0f) * rate);
    const double hz = when.Range(900, 3200);
    Buffer clack(static_cast<size_t>(0.04 * rate));
    for (size_t i = 0; i < clack.size(); ++i) {
      const double t = double(i) / rate;
      clack[i] = float(std::sin(kTau * hz * t) + 0.5 * noise.White()) * Decay(t, 0.008);
    }
    MixAt(out, clack, at, when.Range(0.1f, 0.3f));
  }
  FadeEdges(out, 4, static_cast<size_t>(0.05 * rate));
  Normalize(out, 0.95f);
  return out;
}

}  // namespace content::recipes
