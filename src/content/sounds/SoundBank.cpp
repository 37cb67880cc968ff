/*
 * Turns a fixed table of recipes into audio clips, each made once and then shared. A request looks
 * in the clip map first; on a miss it finds the table row, runs its recipe, removes the DC offset,
 * packs the samples as float or 16-bit and stores the clip under its name. The table drives the
 * rest: the bulk call walks it to fill the same map, and the pain cries are fetched by name. The
 * clip map and the time counter are the only state that changes.
 */
#include "content/sounds/SoundBank.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "content/sounds/SoundRecipes.h"
#include "engine/core/Log.h"

namespace content {

namespace {
// Effects at 32 kHz keep everything the ear needs (and the engine loops stay
// clean when pitched up three times); the music at 22.05 kHz keeps start-up quick.
constexpr int kSfx = 32000;
constexpr int kMusic = 22050;
// Sounds longer than this (in samples) are kept as 16-bit PCM.
constexpr size_t kLongSamples = 10 * 48000;

// A recipe as the bank keeps it: free of DC offset, which would otherwise
// thump when the sound starts and stops and waste headroom in the mix.
template <synth::Buffer (*Make)(int), bool Loop, int Channels>
synth::Buffer Centred(int rate) {
  // The recipe is a template argument, so each instance is a plain function that fits
  // SoundInfo::make. Loop picks how the offset is removed: a constant shift for loops, a windowed
  // one for one-shots.
  synth::Buffer b = Make(rate);
  synth::RemoveDc(b, Channels, Loop);
  return b;
}

// Fixes the variant at compile time, because Centred accepts only recipes that take the rate
// alone.
template <int Variant>
synth::Buffer PainCryVariant(int rate) {
  return recipes::PainCry(rate, Variant);
}
}  // namespace

const std::vector<SoundInfo>& SoundBank::Catalogue() {
  using namespace recipes;
  // Built on the first call and kept until the program ends, so pointers from Find stay valid. In
  // each row the loop flag and channel count appear twice, as fields and as template arguments,
  // and the two must agree.
  static const std::vector<SoundInfo> all = {
      {"IdleEngine", true, kSfx, 1, Centred<EngineIdle, true, 1>, "engine at idle"},
      {"LowEngine", true, kSfx, 1, Centred<EngineLow, true, 1>, "engine under part throttle, pitched 1-3"},
      {"HighEngine", true, kSfx, 1, Centred<EngineHigh, true, 1>, "engine on full throttle, pitched 1-3"},
      {"SwitchGear", false, kSfx, 1, Centred<GearSwitch, false, 1>, "gear change"},
      {"Nitro", true, kSfx, 1, Centred<BoostWhoosh, true, 1>, "boost whoosh"},
      {"LowCrash", false, kSfx, 1, Centred<CrashThud, false, 1>, "crash thud"},
      {"Stinger", true, kSfx, 1, Centred<SirenStinger, true, 1>, "siren: rapid high warble"},
      {"Wail", true, kSfx, 1, Centred<SirenWail, true, 1>, "siren: slow rise and fall, 600-1,400 Hz over 2 s"},
      {"Yelp", true, kSfx, 1, Centred<SirenYelp, true, 1>, "siren: fast cycles of 0.3 s"},
      {"CarHorn", false, kSfx, 1, Centred<CarHorn, false, 1>, "traffic car horn"},
      {"HitSound", false, kSfx, 1, Centred<HardHit, false, 1>, "hard collision"},
      {"SmallHitSound", false, kSfx, 1, Centred<SoftHit, false, 1>, "soft collision"},
      {"WaterSplash", false, kSfx, 1, Centred<WaterSplash, false, 1>, "water splash"},
      {"PainCry1", false, kSfx, 1, Centred<PainCryVariant<0>, false, 1>, "pain cry: ow"},
      {"PainCry2", false, kSfx, 1, Centred<PainCryVariant<1>, false, 1>, "pain cry: argh"},
      {"PainCry3", false, kSfx, 1, Centred<PainCryVariant<2>, false, 1>, "pain cry: ugh"},
      {"PainCry4", false, kSfx, 1, Centred<PainCryVariant<3>, false, 1>, "pain cry: aah"},
      {"TyreSqueal", true, kSfx, 1, Centred<TyreSqueal, true, 1>, "tyre squeal (brake sound)"},
      {"RoadRumble", true, kSfx, 1, Centred<RoadRumble, true, 1>, "road rumble (ground sound)"},
      {"ConfirmSelect", false, kSfx, 1, Centred<MenuConfirm, false, 1>, "menu: confirm"},
      {"CancelSelect", false, kSfx, 1, Centred<MenuCancel, false, 1>, "menu: cancel"},
      {"ErrorSelect", false, kSfx, 1, Centred<MenuError, false, 1>, "menu: error"},
      {"LeftMove", false, kSfx, 2, Centred<MenuLeftMove, false, 2>, "menu: move left"},
      {"RightMove", false, kSfx, 2, Centred<MenuRightMove, false, 2>, "menu: move right"},
      {"Select", false, kSfx, 1, Centred<MenuSelect, false, 1>, "menu: select"},
      {"LowSelect", false, kSfx, 1, Centred<MenuLowSelect, false, 1>, "menu: low select"},
      {"HighSelect", false, kSfx, 1, Centred<MenuHighSelect, false, 1>, "menu: high select"},
      {"NotificationBeep", false, kSfx, 1, Centred<NotificationBeep, false, 1>, "notification beep"},
      {"MenuMusic", true, kMusic, 2, Centred<MenuMusic, true, 2>, "menu music"},
      {"ShopMusic", true, kMusic, 2, Centred<ShopMusic, true, 2>, "shop music"},
  };
  return all;
}

const SoundInfo* SoundBank::Find(std::string_view name) {
  // An exact, case-sensitive match by linear search, which runs only when a clip is not yet in the
  // map.
  for (const SoundInfo& s : Catalogue())
    if (name == s.name) return &s;
  return nullptr;
}

SoundBank& SoundBank::Shared() {
  static SoundBank bank;
  return bank;
}

engine::AudioClipPtr SoundBank::Get(std::string_view name) {
  // The map's transparent comparison lets a string_view be looked up without building a string.
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  const SoundInfo* info = Find(name);
  if (!info) {
    engine::Log::Error("Sound bank: no sound named \"" + std::string(name) + "\"");
    // Failures are not stored, so asking again for an unknown name logs again.
    return nullptr;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<float> samples = info->make(info->sampleRate);
  engine::AudioClipPtr clip;
  // The count covers all channels. The menu song has 38.4 s * 22,050 * 2 = 1,693,440 samples, well
  // over the limit of 480,000.
  if (samples.size() > kLongSamples) {
    // The music: 16-bit halves its memory, and nobody hears the difference.
    std::vector<int16_t> pcm(samples.size());
    // Clamping comes before scaling because a value beyond full scale would not fit in 16 bits. A
    // sample of 0.8 becomes 26,214.
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    clip = engine::AudioClip::FromInt16(info->name, std::move(pcm), info->channels, info->sampleRate);
  } else {
    clip = engine::AudioClip::FromFloat(info->name, std::move(samples), info->channels, info->sampleRate);
  }
  // Covers the recipe and the packing into a clip. Cached requests return earlier and add nothing.
  secondsMaking_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  clips_.emplace(info->name, clip);
  return clip;
}

std::vector<engine::AudioClipPtr> SoundBank::PainCries() {
  return {Get("PainCry1"), Get("PainCry2"), Get("PainCry3"), Get("PainCry4")};
}

void SoundBank::MakeAll() {
  // Clips already made come straight from the map, so calling this again costs only lookups.
  for (const SoundInfo& s : Catalogue()) Get(s.name);
}

}  // namespace content
