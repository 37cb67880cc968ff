/*
 * Folds the bake settings that shape the mesh into one 64-bit number, so that bakes with different
 * settings can be told apart.
 */
#include "engine/nav/NavBakeSettings.h"

#include <cstring>

namespace engine {

uint64_t NavBakeSettings::Hash() const {
  // Copying the fields into arrays keeps struct padding and `threads` out of the digest. A new
  // field that affects the bake must be added here, and reordering the entries changes the hash.
  const float floats[] = {cellSize,
                          cellHeight,
                          agentRadius,
                          agentHeight,
                          agentMaxClimb,
                          agentMaxSlope,
                          tileSize,
                          minRegionArea,
                          mergeRegionArea,
                          edgeMaxLength,
                          edgeMaxErrorCells,
                          detailSampleDistance,
                          detailSampleMaxError};
  const int32_t ints[] = {maxVertsPerPoly, static_cast<int32_t>(partition)};
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
      h ^= p[i];
      h *= 0x100000001b3ull;
    }
  };
  mix(floats, sizeof floats);
  mix(ints, sizeof ints);
  return h;
}

}  // namespace engine
