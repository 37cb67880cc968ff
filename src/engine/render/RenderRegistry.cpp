/*
 * Holds one set of draw lists per world in a single static map, filled on first request and erased
 * on Forget.
 */
#include "engine/render/RenderRegistry.h"

#include <unordered_map>

namespace engine {
namespace {
std::unordered_map<World*, RenderLists>& All() {
  static std::unordered_map<World*, RenderLists> lists;
  return lists;
}
}  // namespace

RenderLists& RenderRegistry::For(World& world) { return All()[&world]; }

void RenderRegistry::Forget(World& world) { All().erase(&world); }

}  // namespace engine
