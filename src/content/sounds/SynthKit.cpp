/*
 * The building blocks the recipes share: a retunable filter, oscillators with softened steps, a
 * plucked string, and helpers that mix, level and trim buffers. Recipes generate samples with the
 * first group and finish them with the second. The wrapping mixers are for loops, where tails
 * return to the start, and MixAt is for one-shots.
 */
#include "content/sounds/SynthKit.h"

#include <algorithm>

namespace content::synth {

void Biquad::Set(Type type, double hz, double q, int rate, double gainDb) {
  // Keeps the frequency above zero and below half the sample rate, where these formulas stop
  // working.
  hz = std::clamp(hz, 10.0, rate * 0.49);
  const double w = kTau * hz / rate, cw = std::cos(w), sw = std::sin(w), alpha = sw / (2 * q);
  double b0, b1, b2, a0, a1, a2;
  switch (type) {
    case Type::LowPass:
      b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
      break;
    case Type::HighPass:
      b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
      break;
    case Type::BandPass:  // 0 dB peak gain
      b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
      break;
    case Type::Peak:
    default: {
      // The peak's gain is A squared, hence the 40: 6 dB gives A = 1.41 and a gain of about 2.
      const double A = std::pow(10.0, gainDb / 40);
      b0 = 1 + alpha * A, b1 = -2 * cw, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * cw, a2 = 1 - alpha / A;
      break;
    }
  }
  b0_ = float(b0 / a0), b1_ = float(b1 / a0), b2_ = float(b2 / a0), a1_ = float(a1 / a0), a2_ = float(a2 / a0);
}

// A correction for the samples within one step of a jump, zero elsewhere. Here t is the phase from
// 0 to 1 and dt its step per sample. At t = 0 it returns -1, which puts a saw's first sample at 0,
// midway through its jump.
float PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return float(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return float(t * t + t + t + 1.0);
  }
  return 0.0f;
}

float BlepOsc::Saw() {
  float v = float(2.0 * phase - 1.0) - PolyBlep(phase, dt_);
  phase += dt_;
  if (phase >= 1.0) phase -= 1.0;
  return v;
}

float BlepOsc::Square() {
  float v = phase < 0.5 ? 1.0f : -1.0f;
  v += PolyBlep(phase, dt_);
  // The falling edge is half a cycle after the rising one, so its correction uses the phase
  // shifted by 0.5 and the opposite sign.
  double t2 = phase + 0.5;
  if (t2 >= 1.0) t2 -= 1.0;
  v -= PolyBlep(t2, dt_);
  phase += dt_;
  if (phase >= 1.0) phase -= 1.0;
  return v;
}

Buffer Pluck(double hz, double seconds, int rate, uint32_t seed, float brightness, float decay) {
  Buffer out(static_cast<size_t>(seconds * rate));
  // Loop delay = line length + 0.5 (the averaging filter) + an allpass's
  // fractional delay, so the pitch is exact rather than rounded to a sample.
  const double period = rate / hz;
  // Taking off 0.6 keeps d between 0.1 and 1.1, so the allpass stays stable. At 22,050 Hz and
  // 261.63 Hz the period is 84.28, giving n = 83, d = 0.78 and c = 0.12.
  const size_t n = std::max<size_t>(2, static_cast<size_t>(period - 0.6));
  const double d = period - 0.5 - double(n);
  const float c = float((1.0 - d) / (1.0 + d));
  Buffer line(n);
  Noise noise(seed);
  OnePole tone;
  tone.SetLowPass(hz * (2.0 + 10.0 * brightness), rate);
  for (float& v : line) v = tone.Process(noise.White());
  size_t idx = 0;
  float apIn = 0, apOut = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const float cur = line[idx];
    const float next = line[idx + 1 == n ? 0 : idx + 1];
    out[i] = cur;
    const float avg = decay * 0.5f * (cur + next);
    const float ap = c * avg + apIn - c * apOut;
    apIn = avg;
    apOut = ap;
    line[idx] = ap;
    idx = idx + 1 == n ? 0 : idx + 1;
  }
  return out;
}

void MixWrapped(Buffer& dst, const Buffer& src, long offset, float gain) {
  if (dst.empty()) return;
  const long n = static_cast<long>(dst.size());
  // Brings negative offsets into range too: with n = 100, -30 becomes 70.
  long j = ((offset % n) + n) % n;
  for (float v : src) {
    dst[static_cast<size_t>(j)] += gain * v;
    if (++j == n) j = 0;
  }
}

void MixWrappedStereo(Buffer& stereo, const Buffer& mono, long offset, float gain, float pan) {
  if (stereo.size() < 2) return;
  // Equal-power panning: -1 is fully left, 1 fully right, and 0 gives each side 0.707 of the gain.
  const float l = gain * float(std::cos((pan + 1) * kTau / 8)), r = gain * float(std::sin((pan + 1) * kTau / 8));
  const long frames = static_cast<long>(stereo.size() / 2);
  long j = ((offset % frames) + frames) % frames;
  for (float v : mono) {
    stereo[2 * j] += l * v;
    stereo[2 * j + 1] += r * v;
    if (++j == frames) j = 0;
  }
}

void MixAt(Buffer& dst, const Buffer& src, long offset, float gain) {
  for (size_t i = 0; i < src.size(); ++i) {
    const long j = offset + static_cast<long>(i);
    if (j >= 0 && j < static_cast<long>(dst.size())) dst[static_cast<size_t>(j)] += gain * src[i];
  }
}

void Normalize(Buffer& x, float peak) {
  float m = 0;
  for (float v : x) m = std::max(m, std::fabs(v));
  // A silent buffer is left alone, which avoids dividing by zero.
  if (m <= 0) return;
  const float k = peak / m;
  for (float& v : x) v *= k;
}

void RemoveDc(Buffer& x, int channels, bool loop) {
  if (channels < 1) return;
  const size_t frames = x.size() / size_t(channels);
  if (frames < 3) return;
  for (int ch = 0; ch < channels; ++ch) {
    double sum = 0;
    for (size_t f = 0; f < frames; ++f) sum += x[f * channels + ch];
    const double mean = sum / double(frames);
    // A constant shift moves both sides of the seam equally, so a loop still joins.
    if (loop) {
      for (size_t f = 0; f < frames; ++f) x[f * channels + ch] -= float(mean);
      continue;
    }
    // Hann window: zero at both ends; its samples add up to (frames - 1) / 2.
    const double k = sum / (double(frames - 1) / 2.0);
    for (size_t f = 0; f < frames; ++f) {
      // The window leaves the first and last frames untouched. With 5 frames and a sum of 0.4, k
      // is 0.2 and the amounts removed are 0, 0.1, 0.2, 0.1, 0.
      const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(f) / double(frames - 1));
      x[f * channels + ch] -= float(k * w);
    }
  }
}

void FadeEdges(Buffer& x, size_t in, size_t out) {
  in = std::min(in, x.size());
  // Lengths are in samples, capped at the buffer size. A length of zero skips its loop, so nothing
  // is divided by zero.
  out = std::min(out, x.size());
  for (size_t i = 0; i < in; ++i) x[i] *= float(i) / float(in);
  for (size_t i = 0; i < out; ++i) x[x.size() - 1 - i] *= float(i) / float(out);
}

}  // namespace content::synth
