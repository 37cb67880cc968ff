// StateHasher: folds a world's state into one 64-bit value (FNV-1a over the
// exact bits), so two runs can be compared by a number: a seeded headless run
// that repeats itself gives the same hash, frame for frame. Replays and bug
// reports rest on it. World::StateHash() hashes every object's name, activity
// and pose, the clock's step counts, the shared random generator's state and
// whatever each system adds in EngineSystem::HashState (the physics system:
// every body's velocities).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class StateHasher {
 public:
  void Add(uint64_t v) { Bytes(&v, sizeof v); }
  void Add(int64_t v) { Bytes(&v, sizeof v); }
  void Add(int v) { Add(static_cast<int64_t>(v)); }
  void Add(bool v) { Add(static_cast<uint64_t>(v)); }
  // Floats by their bits: "nearly the same" is a different run.
  void Add(float v) { Bytes(&v, sizeof v); }
  void Add(double v) { Bytes(&v, sizeof v); }
  void Add(const Vec3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const Quat& q) {
    Add(q.x);
    Add(q.y);
    Add(q.z);
    Add(q.w);
  }
  void Add(std::string_view s) {
    Add(static_cast<uint64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  uint64_t Value() const { return hash_; }

 private:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001B3ull;
    }
  }
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace engine
