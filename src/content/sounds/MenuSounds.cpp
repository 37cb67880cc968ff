// The interface sounds: soft bell tones and blips for confirm, cancel and
// the selections, a buzz for errors, swishes for left and right moves, and
// the notification beep. Short, clean, never harsh.
#include <cmath>

#include "content/sounds/SoundRecipes.h"

namespace content::recipes {

using namespace synth;

namespace {

// A little bell: a sine with two soft partials, struck and ringing out.
void Bell(Buffer& out, int rate, double at, double hz, double tau, float gain, double glide = 0) {
  const long start = static_cast<long>(at * rate);
  // The note lasts six decay times, and the glide is spread evenly over that whole length.
  Buffer note(static_cast<size_t>(tau * 6 * rate));
  double phase = 0;
  for (size_t i = 0; i < note.size(); ++i) {
    const double t = double(i) / rate;
    // Phase is summed step by step because the pitch moves. With hz 523.3 and glide -0.06 the tone
    // ends near 492 Hz.
    phase += hz * (1 + glide * t / (tau * 6)) / rate;
    const double p = kTau * phase;
    const float env = float(std::min(1.0, t / 0.003)) * Decay(t, tau);
    note[i] = env * float(std::sin(p) + 0.25 * std::sin(2 * p) * Decay(t, tau * 0.5) + 0.1 * std::sin(3 * p));
  }
  // MixAt drops what falls past the end of out, so the caller's buffer length cuts the ring. The
  // second bell of MenuConfirm would last to 0.61 s but stops at 0.4 s.
  MixAt(out, note, start, gain);
}

// The 64-sample fade brings a ring cut by the buffer's end down to zero, so it does not click.
// Normalize then scales the faded result, so the requested peak is exact.
Buffer Finish(Buffer out, float peak) {
  FadeEdges(out, 4, 64);
  Normalize(out, peak);
  return out;
}

Buffer Swish(int rate, bool rightward) {
  const size_t n = static_cast<size_t>(0.14 * rate);
  Buffer mono(n, 0.0f);
  Noise noise(rightward ? 307 : 311);
  Biquad bp;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate, u = t / 0.14;
    // Retuning every 16 samples saves trigonometry. Set changes only the coefficients, so the
    // filter carries on through each step.
    if (i % 16 == 0) bp.Set(Biquad::Type::BandPass, rightward ? 900 + 2200 * u : 3100 - 2200 * u, 2.0, rate);
    mono[i] = bp.Process(noise.White()) * float(std::sin(M_PI * u));
  }
  Bell(mono, rate, 0.0, rightward ? 1175 : 880, 0.03, 0.25f);
  // Fading happens while the sound is still mono, because FadeEdges counts samples and not stereo
  // frames.
  FadeEdges(mono, 4, 64);
  Normalize(mono, 0.6f);
  // Heard a little to the side it moves towards.
  Buffer stereo(2 * n);
  const float near = 0.9f, far = 0.55f;
  for (size_t i = 0; i < n; ++i) {
    stereo[2 * i] = mono[i] * (rightward ? far : near);
    stereo[2 * i + 1] = mono[i] * (rightward ? near : far);
  }
  return stereo;
}

}  // namespace

Buffer MenuConfirm(int rate) {
  Buffer out(static_cast<size_t>(0.4 * rate), 0.0f);
  Bell(out, rate, 0.0, 659.3, 0.06, 0.8f);   // E5
  Bell(out, rate, 0.07, 987.8, 0.09, 0.9f);  // B5
  return Finish(out, 0.7f);
}

Buffer MenuCancel(int rate) {
  Buffer out(static_cast<size_t>(0.35 * rate), 0.0f);
  Bell(out, rate, 0.0, 784.0, 0.05, 0.8f);   // G5
  Bell(out, rate, 0.07, 523.3, 0.07, 0.8f);  // C5
  return Finish(out, 0.6f);
}

Buffer MenuError(int rate) {
  Buffer out(static_cast<size_t>(0.32 * rate), 0.0f);
  BlepOsc osc;
  osc.SetHz(196, rate);
  Biquad lp(Biquad::Type::LowPass, 1400, 0.7, rate);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / rate;
    const bool on = t < 0.1 || (t > 0.15 && t < 0.25);
    // Time within the current buzz: t = 0.2 gives 0.05. The switch at 0.12 lies in the silent gap,
    // so the jump is never heard.
    const double local = t < 0.12 ? t : t - 0.15;
    const float env = on ? float(std::min(1.0, local / 0.005) * std::min(1.0, (0.1 - local) / 0.01)) : 0.0f;
    out[i] = env * lp.Process(osc.Square());
  }
  return Finish(out, 0.6f);
}

Buffer MenuLeftMove(int rate) { return Swish(rate, false); }
Buffer MenuRightMove(int rate) { return Swish(rate, true); }

Buffer MenuSelect(int rate) {
  Buffer out(static_cast<size_t>(0.2 * rate), 0.0f);
  Noise noise(313);
  // A tick of 64 samples, 2 ms at 32 kHz, which is over before the bell starts at 4 ms. The size
  // test covers very low rates.
  for (size_t i = 0; i < 64 && i < out.size(); ++i) out[i] += 0.3f * noise.White() * Decay(double(i) / rate, 0.0008);
  Bell(out, rate, 0.004, 1046.5, 0.035, 0.8f);  // C6
  return Finish(out, 0.65f);
}

Buffer MenuLowSelect(int rate) {
  Buffer out(static_cast<size_t>(0.25 * rate), 0.0f);
  Bell(out, rate, 0.0, 523.3, 0.045, 0.9f, -0.06);  // C5, settling a little flat
  return Finish(out, 0.65f);
}

Buffer MenuHighSelect(int rate) {
  Buffer out(static_cast<size_t>(0.3 * rate), 0.0f);
  Bell(out, rate, 0.0, 1568.0, 0.04, 0.8f);   // G6
  Bell(out, rate, 0.05, 2093.0, 0.05, 0.6f);  // C7 sparkle
  return Finish(out, 0.65f);
}

Buffer NotificationBeep(int rate) {
  Buffer out(static_cast<size_t>(0.35 * rate), 0.0f);
  Bell(out, rate, 0.0, 880.0, 0.05, 0.8f);
  Bell(out, rate, 0.11, 1318.5, 0.06, 0.8f);
  return Finish(out, 0.7f);
}

}  // namespace content::recipes
