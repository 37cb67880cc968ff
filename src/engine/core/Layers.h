// The 32 named layers. Layer 0 is "Default"; content names the game's layers
// at start-up. Masks are bit sets over layer indices.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace engine {

using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

class Layers {
 public:
  static constexpr int kCount = 32;
  static void SetName(int layer, const std::string& name);
  // -1 when no layer has that name.
  static int NameToLayer(const std::string& name);
  static std::string LayerToName(int layer);
  static LayerMask GetMask(std::initializer_list<const char*> names);
  static constexpr LayerMask Bit(int layer) { return layer >= 0 && layer < kCount ? (1u << layer) : 0u; }
};

}  // namespace engine
