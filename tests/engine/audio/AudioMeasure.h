// Measurements on rendered sound for the audio tests: test tones, channel
// extraction, RMS, frequency by zero crossings, a click detector for loop
// seams, and the energy at a tone or over a band.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace audio_test {

inline engine::AudioClipPtr SineClip(float hz, double seconds, int rate = 44100, float amplitude = 0.5f,
                                     const std::string& name = "sine") {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
  return engine::AudioClip::FromFloat(name, std::move(s), 1, rate);
}

// One channel of interleaved stereo, frames [from, to).
inline std::vector<float> Channel(const std::vector<float>& stereo, size_t from, size_t to, int channel) {
  std::vector<float> out;
  to = std::min(to, stereo.size() / 2);
  for (size_t f = from; f < to; ++f) out.push_back(stereo[2 * f + channel]);
  return out;
}

inline double Rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, x.size());
  if (to <= from) return 0.0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / double(to - from));
}

inline double Peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, x.size());
  double p = 0;
  for (size_t i = from; i < to; ++i) p = std::max(p, double(std::fabs(x[i])));
  return p;
}

// Frequency from the rising zero crossings (interpolated) of x[from, to); 0 when fewer than two.
inline double ZeroCrossingHz(const std::vector<float>& x, int rate, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, x.size());
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++count;
    }
  }
  if (count < 2) return 0.0;
  return (count - 1) * double(rate) / (last - first);
}

// A click is a jump the signal's own smoothness does not explain: the
// largest second difference within `radius` samples of `at`, relative to
// the 99.5th percentile of second differences over the whole signal.
inline double ClickRatio(const std::vector<float>& x, size_t at, size_t radius = 8) {
  if (x.size() < 3) return 0.0;
  std::vector<double> d2(x.size() - 2);
  for (size_t i = 1; i + 1 < x.size(); ++i) d2[i - 1] = std::fabs(double(x[i + 1]) - 2.0 * x[i] + x[i - 1]);
  double local = 0;
  for (size_t i = (at > radius + 1 ? at - radius - 1 : 0); i < std::min(d2.size(), at + radius); ++i)
    local = std::max(local, d2[i]);
  std::vector<double> sorted = d2;
  size_t k = sorted.size() * 995 / 1000;
  std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
  return sorted[k] > 0 ? local / sorted[k] : (local > 0 ? 1e9 : 0.0);
}

// Energy of x at `hz` (Goertzel), per sample.
inline double ToneEnergy(const std::vector<float>& x, double hz, int rate) {
  const double w = 2.0 * M_PI * hz / rate, c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (float v : x) {
    const double s = v + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return power / (double(x.size()) * double(x.size()));
}

// Summed energy over a band, in steps of `stepHz`.
inline double BandEnergy(const std::vector<float>& x, double lowHz, double highHz, int rate, double stepHz = 10) {
  double sum = 0;
  for (double hz = lowHz; hz <= highHz; hz += stepHz) sum += ToneEnergy(x, hz, rate);
  return sum;
}

}  // namespace audio_test
