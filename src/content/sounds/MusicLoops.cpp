// The menu and shop music: short songs arranged in code — a chord
// progression with bass, pad, plucked arpeggios, a lead and a drum pattern.
// Notes are rendered once per pitch and length and then placed on the
// loop; every tail that runs past the end is mixed back in at the start, so
// the loop sounds exactly as the song does when it goes round again.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "content/sounds/SoundRecipes.h"

namespace content::recipes {

using namespace synth;

namespace {

// The numeric value goes into the cache key and the noise seed, so reordering these changes how
// the plucks sound.
enum class Instrument { Pad, Bass, Pluck, EPiano, Bell };

// MIDI note numbers: three pad voices and a bass root. The arpeggio and the shop lead also take
// their notes from pad.
struct Chord {
  int pad[3];
  int bass;
};

// Collects notes and drum hits on two stereo layers that are exactly one loop long. Finish moves
// the mix out, so it must be the last call on an Arranger.
class Arranger {
 public:
  Arranger(int rate, double bpm, int bars)
      : rate_(rate), beat_(60.0 / bpm), bars_(bars), mix_(2 * Frames(bars * 4.0), 0.0f), echo_(mix_.size(), 0.0f) {}

  // Positions are rounded from the absolute beat, so rounding errors do not add up along the song.
  // At 100 bpm and 22,050 Hz one beat is 13,230 frames.
  long Frames(double beats) const { return std::lround(beats * beat_ * rate_); }
  double BeatSeconds() const { return beat_; }

  void Note(Instrument in, int midi, double atBeat, double beats, float gain, float pan, bool echo = false) {
    // The reference points into the cache. A std::map keeps its elements in place when others are
    // added, so it stays valid.
    const Buffer& n = Render(in, midi, beats);
    MixWrappedStereo(echo ? echo_ : mix_, n, Frames(atBeat), gain, pan);
  }
  void Hit(const Buffer& drum, double atBeat, float gain, float pan = 0) {
    MixWrappedStereo(mix_, drum, Frames(atBeat), gain, pan);
  }

  // Dotted-eighth ping-pong echo on the echo layer, then everything summed.
  Buffer Finish(float peak) {
    const long frames = static_cast<long>(mix_.size() / 2);
    // Three quarters of a beat, 0.45 s at 100 bpm. The first echo lands there on the opposite
    // side, the second at 0.9 s back on its own side.
    const long d = Frames(0.75);
    for (long i = 0; i < frames; ++i) {
      const float l = echo_[2 * i], r = echo_[2 * i + 1];
      mix_[2 * i] += l;
      mix_[2 * i + 1] += r;
      // The modulo carries echoes from the end of the song to its start. Echoes are read from
      // echo_ and written to mix_, so they never feed themselves.
      const long j1 = (i + d) % frames, j2 = (i + 2 * d) % frames;
      mix_[2 * j1 + 1] += 0.35f * l;  // ping-pong: left echoes right
      mix_[2 * j1] += 0.35f * r;
      mix_[2 * j2] += 0.14f * l;
      mix_[2 * j2 + 1] += 0.14f * r;
    }
    // tanh rounds off peaks where many notes coincide. It works on each sample alone, so the seam
    // is unaffected, and Normalize must follow it to set the final peak.
    for (float& v : mix_) v = std::tanh(v * 1.1f);
    Normalize(mix_, peak);
    return std::move(mix_);
  }

 private:
  const Buffer& Render(Instrument in, int midi, double beats) {
    // Lengths are keyed in sixteenths of a beat: 0.25 becomes 4 and 1.5 becomes 24. Lengths that
    // round to the same number share the first rendering.
    auto key = std::make_tuple(int(in), midi, std::lround(beats * 16));
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    // The seed depends only on pitch and instrument, so a pluck does not depend on the order in
    // which notes are first asked for.
    return cache_[key] = Make(in, MidiHz(midi), beats * beat_, uint32_t(midi * 7919 + int(in) * 31));
  }

  Buffer Make(Instrument in, double hz, double seconds, uint32_t seed) const {
    const int rate = rate_;
    switch (in) {
      case Instrument::Pad: {
        // The release rings on past the written length, so a pad fades under the slow 0.35 s
        // attack of the next chord.
        const double release = 0.7;
        Buffer out(static_cast<size_t>((seconds + release) * rate));
        BlepOsc a, b;
        // The two saws sit about 6 cents above and below the note and beat slowly: around middle C
        // they differ by 1.8 Hz. The phase offset keeps them from starting in step.
        a.SetHz(hz * 1.0035, rate);
        b.SetHz(hz / 1.0035, rate);
        b.phase = 0.37;
        Biquad lp(Biquad::Type::LowPass, std::min(hz * 4.0, 1800.0), 0.6, rate);
        for (size_t i = 0; i < out.size(); ++i) {
          const double t = double(i) / rate;
          const double env = std::min(1.0, t / 0.35) * (t < seconds ? 1.0 : std::exp(-(t - seconds) / 0.18));
          out[i] = float(env) * lp.Process(0.5f * (a.Saw() + b.Saw()));
        }
        return out;
      }
      case Instrument::Bass: {
        // The extra 0.05 s holds the end of the closing ramp, which starts 0.02 s before the
        // note's end and falls from 1 to 0 over 0.07 s without a jump.
        Buffer out(static_cast<size_t>((seconds + 0.05) * rate));
        double phase = 0;
        for (size_t i = 0; i < out.size(); ++i) {
          const double t = double(i) / rate;
          phase += hz / rate;
          const double env = std::min(1.0, t / 0.004) * (0.65 + 0.35 * std::exp(-t / 0.08)) *
                             (t < seconds - 0.02 ? 1.0 : std::max(0.0, (seconds + 0.05 - t) / 0.07));
          // Driving the sine into tanh flattens its peaks and adds odd harmonics.
          out[i] = float(env * std::tanh(1.8 * std::sin(kTau * phase)));
        }
        return out;
      }
      case Instrument::Pluck: {
        Buffer out = content::synth::Pluck(hz, seconds + 0.5, rate, seed, 0.55f, 0.995f);
        // The string may still be sounding when the buffer ends, so the last 0.05 s fades out. The
        // zero fade-in keeps the sharp pick.
        FadeEdges(out, 0, static_cast<size_t>(0.05 * rate));
        return out;
      }
      case Instrument::EPiano:
      case Instrument::Bell:
      default: {
        const bool bell = in == Instrument::Bell;
        const double tail = bell ? 0.6 : 0.25;
        Buffer out(static_cast<size_t>((seconds + tail) * rate));
        for (size_t i = 0; i < out.size(); ++i) {
          const double t = double(i) / rate, p = kTau * hz * t;
          const double index = bell ? 1.3 * std::exp(-t / 0.25) : 1.6 * std::exp(-t / 0.35);
          // Phase modulation with a fading index: each note starts bright and mellows towards a
          // plain sine. The bell's ratio of 3.5 gives inharmonic partials, while the piano's 1.0
          // stays harmonic.
          const double mod = index * std::sin((bell ? 3.5 : 1.0) * p);
          const double env = std::min(1.0, t / 0.003) * std::exp(-t / (bell ? 0.45 : 0.9)) *
                             (t < seconds ? 1.0 : std::exp(-(t - seconds) / (tail / 4)));
          // The release constant is a quarter of the tail, so the release factor is down to about
          // 2% when the buffer ends.
          out[i] = float(env * (std::sin(p + mod) + (bell ? 0.0 : 0.15 * std::sin(2 * p))));
        }
        return out;
      }
    }
  }

  int rate_;
  double beat_;
  int bars_;
  Buffer mix_, echo_;
  std::map<std::tuple<int, int, long>, Buffer> cache_;
};

struct Kit {
  Buffer kick, snare, hat, openHat;
};

Kit MakeKit(int rate) {
  Kit k;
  // One noise stream feeds all the drums in turn, so changing the order or length of one changes
  // the samples the later ones get.
  Noise noise(401);
  k.kick.resize(static_cast<size_t>(0.35 * rate));
  double phase = 0;
  for (size_t i = 0; i < k.kick.size(); ++i) {
    const double t = double(i) / rate;
    // The kick's pitch drops from 135 Hz towards 45 Hz and passes 78 Hz after 0.03 s. Phase is
    // summed to keep the sweep smooth.
    phase += (45 + 90 * std::exp(-t / 0.03)) / rate;
    k.kick[i] = float(std::sin(kTau * phase) * std::exp(-t / 0.12) + 0.3 * noise.White() * std::exp(-t / 0.002));
  }
  k.snare.resize(static_cast<size_t>(0.25 * rate));
  Biquad sbp(Biquad::Type::BandPass, 2500, 0.8, rate);
  for (size_t i = 0; i < k.snare.size(); ++i) {
    const double t = double(i) / rate;
    k.snare[i] = float(0.9 * sbp.Process(noise.White()) * std::exp(-t / 0.06) +
                       0.5 * std::sin(kTau * 190 * t) * std::exp(-t / 0.04));
  }
  auto hat = [&](double seconds, double tau) {
    Buffer h(static_cast<size_t>(seconds * rate));
    Biquad hp(Biquad::Type::HighPass, 6500, 0.7, rate);
    for (size_t i = 0; i < h.size(); ++i) h[i] = hp.Process(noise.White()) * Decay(double(i) / rate, tau);
    return h;
  };
  k.hat = hat(0.06, 0.015);
  k.openHat = hat(0.3, 0.09);
  for (Buffer* b : {&k.kick, &k.snare, &k.hat, &k.openHat}) FadeEdges(*b, 2, 32);
  return k;
}

}  // namespace

Buffer MenuMusic(int rate) {
  // 100 bpm, C major, 16 bars (38.4 s), resolving G -> C over the seam.
  const Chord C{{60, 64, 67}, 36}, G{{59, 62, 67}, 43}, Am{{60, 64, 69}, 45}, F{{60, 65, 69}, 41};
  const Chord song[16] = {C, G, Am, F, C, G, F, G, Am, F, C, G, Am, F, G, G};
  Arranger a(rate, 100, 16);
  const Kit kit = MakeKit(rate);
  for (int bar = 0; bar < 16; ++bar) {
    const Chord& c = song[bar];
    const double b = bar * 4.0;
    for (int k = 0; k < 3; ++k) a.Note(Instrument::Pad, c.pad[k], b, 4, 0.16f, -0.4f + 0.4f * k);
    const int r = c.bass;
    // Offsets are semitones above the chord's root: 7 is the fifth and 12 the octave. Over C the
    // line runs 36, 36, 43, 48, 43.
    const struct {
      double at, len;
      int off;
    } bass[] = {{0, 1, 0}, {1.5, 0.5, 0}, {2, 1, 7}, {3, 0.5, 12}, {3.5, 0.5, 7}};
    for (const auto& n : bass) a.Note(Instrument::Bass, r + n.off, b + n.at, n.len, 0.42f, 0);
    // Drums: a light intro, then the full groove with a fill every eighth bar.
    a.Hit(kit.kick, b, 0.7f);
    a.Hit(kit.kick, b + 2, 0.6f);
    for (int e = 0; e < 8; ++e) a.Hit(kit.hat, b + 0.5 * e, e % 2 ? 0.10f : 0.16f, 0.3f);
    if (bar >= 4) {
      a.Hit(kit.kick, b + 2.5, 0.45f);
      a.Hit(kit.snare, b + 1, 0.45f);
      a.Hit(kit.snare, b + 3, 0.45f);
      // Bars count from 0, so the fills fall in bars 7 and 15, the second leading into the loop's
      // restart.
      if (bar % 8 == 7) {
        a.Hit(kit.snare, b + 3.5, 0.3f);
        a.Hit(kit.snare, b + 3.75, 0.35f);
      }
      // Plucked arpeggio over the chord, an octave up, echoing.
      const int t[8] = {c.pad[0], c.pad[1], c.pad[2], c.pad[0] + 12, c.pad[2], c.pad[1], c.pad[0] + 12, c.pad[2]};
      for (int e = 0; e < 8; ++e)
        a.Note(Instrument::Pluck, t[e] + 12, b + 0.5 * e, 0.5, 0.2f, e % 2 ? 0.45f : -0.45f, true);
    }
  }
  // The tune of the second half.
  const struct {
    // The bar counts from 0 and at is in beats within it: {8, 1.5, ...} starts on beat 33.5, at
    // 20.1 s.
    int bar;
    double at, len;
    int midi;
  } tune[] = {{8, 0, 1.5, 76}, {8, 1.5, 0.5, 74}, {8, 2, 1, 72},      {8, 3, 1, 69},  {9, 0, 1, 72},
              {9, 1, 1, 69},   {9, 2, 0.5, 72},   {9, 2.5, 0.5, 74},  {9, 3, 1, 77},  {10, 0, 2, 76},
              {10, 2, 1, 79},  {10, 3, 1, 76},    {11, 0, 3, 74},     {11, 3, 1, 71}, {12, 0, 1, 72},
              {12, 1, 1, 76},  {12, 2, 1.5, 81},  {12, 3.5, 0.5, 79}, {13, 0, 1, 77}, {13, 1, 1, 76},
              {13, 2, 2, 72},  {14, 0, 1.5, 74},  {14, 1.5, 0.5, 71}, {14, 2, 1, 74}, {14, 3, 1, 79},
              {15, 0, 2, 77},  {15, 2, 1, 74},    {15, 3, 1, 71}};
  for (const auto& n : tune) a.Note(Instrument::Bell, n.midi, n.bar * 4.0 + n.at, n.len, 0.22f, 0.1f, true);
  return a.Finish(0.8f);
}

Buffer ShopMusic(int rate) {
  // 120 bpm, F major, 20 bars (40 s): electric piano stabs over a bouncing
  // bass, ending on C so the loop falls home to F.
  const Chord F{{65, 69, 72}, 41}, Dm{{62, 65, 69}, 38}, Bb{{62, 65, 70}, 46}, C{{64, 67, 72}, 36},
      Gm{{62, 67, 70}, 43}, Am{{64, 69, 72}, 45};
  const Chord song[20] = {F, Dm, Bb, C, F, Am, Bb, C, Dm, Bb, F, C, Dm, Bb, Gm, C, F, Dm, Bb, C};
  Arranger a(rate, 120, 20);
  const Kit kit = MakeKit(rate);
  for (int bar = 0; bar < 20; ++bar) {
    const Chord& c = song[bar];
    const double b = bar * 4.0;
    // Only the first stab falls on a beat; the other three come half a beat off.
    const struct { double at, len; } stabs[] = {{0, 1.5}, {1.5, 0.5}, {2.5, 0.5}, {3.5, 0.5}};
    for (const auto& s : stabs)
      for (int k = 0; k < 3; ++k) a.Note(Instrument::EPiano, c.pad[k], b + s.at, s.len, 0.13f, -0.3f + 0.3f * k);
    const struct {
      double at, len;
      int off;
    } bass[] = {{0, 0.75, 0},    {0.75, 0.25, 0}, {1.5, 0.5, 12}, {2, 0.5, 7},
                {2.75, 0.25, 0}, {3, 0.5, 7},     {3.5, 0.5, 12}};
    for (const auto& n : bass) a.Note(Instrument::Bass, c.bass + n.off, b + n.at, n.len, 0.4f, 0);
    a.Hit(kit.kick, b, 0.7f);
    a.Hit(kit.kick, b + 1.75, 0.4f);
    a.Hit(kit.kick, b + 2, 0.6f);
    a.Hit(kit.snare, b + 1, 0.4f);
    a.Hit(kit.snare, b + 3, 0.4f);
    // Step 14 is beat 3.5, left free for the open hat. Beats are loudest at 0.14, half beats get
    // 0.1 and the steps between 0.06.
    for (int s = 0; s < 16; ++s)
      if (s != 14) a.Hit(kit.hat, b + 0.25 * s, s % 4 == 0 ? 0.14f : (s % 2 ? 0.06f : 0.1f), 0.35f);
    a.Hit(kit.openHat, b + 3.5, 0.1f, 0.35f);
    if (bar >= 4) {
      // Indexes into the chord's pad notes, with even and odd bars taking different rows. Bar 4,
      // an F chord, plays 84, 81, 77, 81, 84 after the octave shift.
      const int order[2][5] = {{2, 1, 0, 1, 2}, {0, 1, 2, 2, 1}};
      const struct { double at, len; } lead[] = {{0, 1}, {1, 0.5}, {1.5, 1}, {2.5, 0.5}, {3, 1}};
      for (int k = 0; k < 5; ++k)
        a.Note(Instrument::Bell, c.pad[order[bar % 2][k]] + 12, b + lead[k].at, lead[k].len, 0.17f, -0.15f, true);
    }
  }
  return a.Finish(0.8f);
}

}  // namespace content::recipes
