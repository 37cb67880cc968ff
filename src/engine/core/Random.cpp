/*
 * Expands one 64-bit seed into four state words, which every draw then advances, so results depend
 * on the seed and the order of calls.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// k must be 1 to 63: a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  // SplitMix advances seed each pass, so the four words differ and cannot all be zero, a state the
  // generator would never leave.
  for (uint64_t& s : state_) s = SplitMix(seed);
}

uint64_t Random::NextU64() {
  // xoshiro256**
  const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range uses up no draw.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first, since the difference can overflow int. Range(3, 7) has span 4; a draw of 10
  // gives 3 + 2 = 5.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>(NextU64() % span));
}

// The top 24 bits over 2^24 - 1, so exactly 1 can occur.
float Random::Value() { return static_cast<float>((NextU64() >> 40) / static_cast<double>((1ull << 24) - 1)); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

Random& Random::Shared() {
  static Random shared;
  return shared;
}

}  // namespace engine
