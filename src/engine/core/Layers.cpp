/*
 * Maps layer indices to names through one static table, filled with the built-in names on first
 * use and shared by the lookups and SetName.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> names = [] {
    std::array<std::string, Layers::kCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

void Layers::SetName(int layer, const std::string& name) {
  if (layer >= 0 && layer < kCount) Names()[static_cast<size_t>(layer)] = name;
}

int Layers::NameToLayer(const std::string& name) {
  // Unnamed slots hold empty strings, so without this test an empty name would match one of them.
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (Names()[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string Layers::LayerToName(int layer) {
  return layer >= 0 && layer < kCount ? Names()[static_cast<size_t>(layer)] : std::string();
}

LayerMask Layers::GetMask(std::initializer_list<const char*> names) {
  LayerMask mask = 0;
  // Bit turns the -1 of an unknown name into 0, which adds nothing; "Water" and "UI" give 16 | 32
  // = 48.
  for (const char* n : names) mask |= Bit(NameToLayer(n));
  return mask;
}

}  // namespace engine
