// The police sirens and the traffic cars' horn.
//
// A siren is one oscillator swept along its curve; the curve is periodic
// over the loop and the oscillator is tuned so the loop holds a whole
// number of cycles, so the phase (and every harmonic) meets itself at the
// seam.
#include <cmath>

#include "content/sounds/SoundRecipes.h"

namespace content::recipes {

using namespace synth;

namespace {

constexpr double kLowHz = 600, kHighHz = 1400;

// Raised cosine between the limits: low at t = 0, high half a period later.
double Sweep(double t, double period, double lo, double hi) {
  return lo + (hi - lo) * 0.5 * (1.0 - std::cos(kTau * t / period));
}

template <class Curve>
Buffer Siren(int rate, double seconds, Curve&& hzAt) {
  const size_t n = static_cast<size_t>(std::lround(seconds * rate));
  std::vector<double> hz(n);
  double cycles = 0;
  for (size_t i = 0; i < n; ++i) cycles += (hz[i] = hzAt(double(i) / rate)) / rate;
  const double tune = std::round(cycles) / cycles;
  Buffer out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double p = kTau * phase;
    // A horn speaker driven hard: odd harmonics and a little even.
    out[i] = float(std::sin(p) + 0.30 * std::sin(3 * p) + 0.10 * std::sin(5 * p) + 0.08 * std::sin(2 * p));
    phase += hz[i] * tune / rate;
    phase -= std::floor(phase);
  }
  // A steady tone is loud for its peak: keep it a little below the rest.
  Normalize(out, 0.7f);
  return out;
}

}  // namespace

double WailHz(double t) { return Sweep(std::fmod(t, 2.0), 2.0, kLowHz, kHighHz); }
double YelpHz(double t) { return Sweep(std::fmod(t, 0.3), 0.3, kLowHz, kHighHz); }
double StingerHz(double t) { return Sweep(std::fmod(t, 0.1), 0.1, 1050, 1650); }

Buffer SirenWail(int rate) { return Siren(rate, 2.0, WailHz); }
Buffer SirenYelp(int rate) { return Siren(rate, 1.2, YelpHz); }
Buffer SirenStinger(int rate) { return Siren(rate, 0.8, StingerHz); }

Buffer CarHorn(int rate) {
  // Two horns a major third apart, buzzing through their diaphragms.
  const size_t n = static_cast<size_t>(0.55 * rate);
  Buffer out(n);
  BlepOsc a, b;
  a.SetHz(405, rate);
  b.SetHz(510, rate);
  Biquad lp(Biquad::Type::LowPass, 3200, 0.7, rate);
  Biquad buzz(Biquad::Type::Peak, 2100, 2.0, rate, 6.0);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const float env = float(std::min(1.0, t / 0.015) * std::min(1.0, (0.55 - t) / 0.06));
    out[i] = env * buzz.Process(lp.Process(0.5f * a.Square() + 0.45f * b.Square()));
  }
  Normalize(out, 0.8f);
  return out;
}

}  // namespace content::recipes
