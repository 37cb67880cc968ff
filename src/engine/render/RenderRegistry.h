// RenderRegistry: the per-world lists of what the renderer draws — mesh
// renderers, cameras, lights, particle systems and screen tints — kept by
// the components themselves as they are enabled and disabled, so a frame
// never has to search the scene. Internal to the render module.
#pragma once

#include <vector>

namespace engine {

class World;
class MeshRenderer;
class Camera;
class Light;
class ParticleSystem;
class ScreenTint;

struct RenderLists {
  std::vector<MeshRenderer*> renderers;
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<ParticleSystem*> particles;
  std::vector<ScreenTint*> tints;
};

class RenderRegistry {
 public:
  static RenderLists& For(World& world);
  // Drops a world's lists (when the world goes away).
  static void Forget(World& world);

  template <class T>
  static void Add(std::vector<T*>& list, T* item, long& index) {
    if (index >= 0) return;
    index = static_cast<long>(list.size());
    list.push_back(item);
  }
  // Swap-remove; the moved element's index is fixed through `indexOf`.
  template <class T, class IndexOf>
  static void Remove(std::vector<T*>& list, T* item, long& index, IndexOf indexOf) {
    if (index < 0 || index >= static_cast<long>(list.size()) || list[index] != item) {
      index = -1;
      return;
    }
    T* last = list.back();
    list[index] = last;
    indexOf(*last) = index;
    list.pop_back();
    index = -1;
  }
};

}  // namespace engine
