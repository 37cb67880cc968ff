// SynthKit: the small toolbox the sound bank is made with — a seeded noise
// source, biquad and one-pole filters, PolyBLEP oscillators, a plucked
// string, and the helpers that make loops seamless (tails mixed around the
// loop, filters run a second lap so their state meets itself at the seam).
// Everything is deterministic: the same seed gives the same sound.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace content::synth {

inline constexpr double kTau = 6.283185307179586476925;
using Buffer = std::vector<float>;

// xorshift32 white noise in [-1, 1].
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  float White() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ * 2.3283064365386963e-10 * 2.0 - 1.0);
  }
  // Uniform in [lo, hi].
  float Range(float lo, float hi) { return lo + (hi - lo) * (White() * 0.5f + 0.5f); }

 private:
  uint32_t state_;
};

// RBJ biquad, transposed direct form II.
class Biquad {
 public:
  enum class Type { LowPass, HighPass, BandPass, Peak };
  Biquad() = default;
  Biquad(Type type, double hz, double q, int rate, double gainDb = 0) { Set(type, hz, q, rate, gainDb); }
  void Set(Type type, double hz, double q, int rate, double gainDb = 0);
  float Process(float x) {
    const float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }
  void Reset() { z1_ = z2_ = 0; }

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

class OnePole {
 public:
  void SetLowPass(double hz, int rate) { a_ = static_cast<float>(1.0 - std::exp(-kTau * hz / rate)); }
  float Process(float x) { return z_ += a_ * (x - z_); }

 private:
  float a_ = 1, z_ = 0;
};

// Band-limited sawtooth and square by PolyBLEP; phase in cycles.
float PolyBlep(double t, double dt);
class BlepOsc {
 public:
  void SetHz(double hz, int rate) { dt_ = hz / rate; }
  float Saw();
  float Square();
  double phase = 0;

 private:
  double dt_ = 0;
};

// Karplus-Strong plucked string.
Buffer Pluck(double hz, double seconds, int rate, uint32_t seed, float brightness = 0.5f, float decay = 0.996f);

// dst[offset + i] += gain * src[i], wrapping round the end of dst (loops).
void MixWrapped(Buffer& dst, const Buffer& src, long offset, float gain = 1.0f);
// The same into a stereo (interleaved) loop, with a pan in [-1, 1].
void MixWrappedStereo(Buffer& stereo, const Buffer& mono, long offset, float gain, float pan);
// dst[offset + i] += gain * src[i], cut at the end of dst (one-shots).
void MixAt(Buffer& dst, const Buffer& src, long offset, float gain = 1.0f);
// Runs `f` over a loop twice, keeping the second lap, so a recursive filter
// starts the loop in the state it ends it in.
template <class F>
void ProcessLoop(Buffer& x, F&& f) {
  for (size_t i = 0; i < x.size(); ++i) f(x[i]);
  for (float& v : x) v = f(v);
}
// Scales so the largest magnitude is `peak`.
void Normalize(Buffer& x, float peak);
// Takes out any DC offset, per channel of interleaved `channels`. A loop
// loses its mean (the seam stays as it was); a one-shot loses it under a
// smooth window that is zero at both ends, so its silent edges stay silent.
void RemoveDc(Buffer& x, int channels, bool loop);
// Short linear fades at both ends of a one-shot.
void FadeEdges(Buffer& x, size_t in, size_t out);
// Exponential decay env with time constant tau seconds at time t.
inline float Decay(double t, double tau) { return static_cast<float>(std::exp(-t / tau)); }
// Equal-tempered frequency of a MIDI note.
inline double MidiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

}  // namespace content::synth
