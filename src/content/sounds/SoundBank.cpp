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
}  // namespace

const std::vector<SoundInfo>& SoundBank::Catalogue() {
  using namespace recipes;
  static const std::vector<SoundInfo> all = {
      {"IdleEngine", true, kSfx, 1, EngineIdle, "engine at idle"},
      {"LowEngine", true, kSfx, 1, EngineLow, "engine under part throttle, pitched 1-3"},
      {"HighEngine", true, kSfx, 1, EngineHigh, "engine on full throttle, pitched 1-3"},
      {"SwitchGear", false, kSfx, 1, GearSwitch, "gear change"},
      {"Nitro", true, kSfx, 1, BoostWhoosh, "boost whoosh"},
      {"LowCrash", false, kSfx, 1, CrashThud, "crash thud"},
      {"Stinger", true, kSfx, 1, SirenStinger, "siren: rapid high warble"},
      {"Wail", true, kSfx, 1, SirenWail, "siren: slow rise and fall, 600-1,400 Hz over 2 s"},
      {"Yelp", true, kSfx, 1, SirenYelp, "siren: fast cycles of 0.3 s"},
      {"CarHorn", false, kSfx, 1, CarHorn, "traffic car horn"},
      {"HitSound", false, kSfx, 1, HardHit, "hard collision"},
      {"SmallHitSound", false, kSfx, 1, SoftHit, "soft collision"},
      {"WaterSplash", false, kSfx, 1, WaterSplash, "water splash"},
      {"PainCry1", false, kSfx, 1, [](int r) { return PainCry(r, 0); }, "pain cry: ow"},
      {"PainCry2", false, kSfx, 1, [](int r) { return PainCry(r, 1); }, "pain cry: argh"},
      {"PainCry3", false, kSfx, 1, [](int r) { return PainCry(r, 2); }, "pain cry: ugh"},
      {"PainCry4", false, kSfx, 1, [](int r) { return PainCry(r, 3); }, "pain cry: aah"},
      {"TyreSqueal", true, kSfx, 1, TyreSqueal, "tyre squeal (brake sound)"},
      {"RoadRumble", true, kSfx, 1, RoadRumble, "road rumble (ground sound)"},
      {"ConfirmSelect", false, kSfx, 1, MenuConfirm, "menu: confirm"},
      {"CancelSelect", false, kSfx, 1, MenuCancel, "menu: cancel"},
      {"ErrorSelect", false, kSfx, 1, MenuError, "menu: error"},
      {"LeftMove", false, kSfx, 2, MenuLeftMove, "menu: move left"},
      {"RightMove", false, kSfx, 2, MenuRightMove, "menu: move right"},
      {"Select", false, kSfx, 1, MenuSelect, "menu: select"},
      {"LowSelect", false, kSfx, 1, MenuLowSelect, "menu: low select"},
      {"HighSelect", false, kSfx, 1, MenuHighSelect, "menu: high select"},
      {"NotificationBeep", false, kSfx, 1, NotificationBeep, "notification beep"},
      {"MenuMusic", true, kMusic, 2, MenuMusic, "menu music"},
      {"ShopMusic", true, kMusic, 2, ShopMusic, "shop music"},
  };
  return all;
}

const SoundInfo* SoundBank::Find(std::string_view name) {
  for (const SoundInfo& s : Catalogue())
    if (name == s.name) return &s;
  return nullptr;
}

SoundBank& SoundBank::Shared() {
  static SoundBank bank;
  return bank;
}

engine::AudioClipPtr SoundBank::Get(std::string_view name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  const SoundInfo* info = Find(name);
  if (!info) {
    engine::Log::Error("Sound bank: no sound named \"" + std::string(name) + "\"");
    return nullptr;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<float> samples = info->make(info->sampleRate);
  engine::AudioClipPtr clip;
  if (samples.size() > kLongSamples) {
    // The music: 16-bit halves its memory, and nobody hears the difference.
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    clip = engine::AudioClip::FromInt16(info->name, std::move(pcm), info->channels, info->sampleRate);
  } else {
    clip = engine::AudioClip::FromFloat(info->name, std::move(samples), info->channels, info->sampleRate);
  }
  secondsMaking_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  clips_.emplace(info->name, clip);
  return clip;
}

std::vector<engine::AudioClipPtr> SoundBank::PainCries() {
  return {Get("PainCry1"), Get("PainCry2"), Get("PainCry3"), Get("PainCry4")};
}

void SoundBank::MakeAll() {
  for (const SoundInfo& s : Catalogue()) Get(s.name);
}

}  // namespace content
