// SoundBank: every sound of the game, synthesised by our own code at
// start-up (no recorded samples), free of DC offset, and kept as clips by
// stable name:
//   SoundBank::Shared().Get("Wail")
// Content gives the clips to the audio sources of the scenes. Sounds are
// made on first use; the game calls MakeAll() once at start-up so no frame
// of play ever waits for one. Catalogue() lists them all in a fixed order
// (the sound check plays them in that order).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace content {

struct SoundInfo {
  const char* name;
  bool loop;  // made to loop seamlessly
  int sampleRate;
  int channels;
  std::vector<float> (*make)(int sampleRate);
  const char* about;
};

class SoundBank {
 public:
  static SoundBank& Shared();
  static const std::vector<SoundInfo>& Catalogue();
  // Null for a name not in the catalogue.
  static const SoundInfo* Find(std::string_view name);

  // The clip of that name, made now if it was not yet; null (with one log
  // line) for an unknown name.
  engine::AudioClipPtr Get(std::string_view name);
  // The rider's pain cries, for a random pick.
  std::vector<engine::AudioClipPtr> PainCries();
  // Makes every sound not made yet.
  void MakeAll();
  bool IsMade(std::string_view name) const { return clips_.find(name) != clips_.end(); }
  // Wall-clock seconds spent synthesising so far.
  double SecondsSpentMaking() const { return secondsMaking_; }

 private:
  std::map<std::string, engine::AudioClipPtr, std::less<>> clips_;
  double secondsMaking_ = 0;
};

}  // namespace content
