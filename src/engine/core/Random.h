// The seedable random source. All game randomness goes through it, so a run
// with a given seed repeats itself. `Random::Shared()` is the one the game
// uses; `--seed N` seeds it at start-up.
#pragma once

#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5EED) { Seed(seed); }
  void Seed(uint64_t seed);

  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // A float in [min, max] (either order).
  float Range(float min, float max);
  // A float in [0, 1].
  float Value();
  uint64_t NextU64();
  // The generator's whole state (for World::StateHash and replays).
  const uint64_t* State() const { return state_; }
  static constexpr int kStateWords = 4;

  static Random& Shared();

 private:
  uint64_t state_[kStateWords];
};

}  // namespace engine
