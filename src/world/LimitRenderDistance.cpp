/*
 * Translates the list of layer names and distances into the camera's per-layer array, once, at
 * Awake; later edits to the list have no effect by themselves.
 */
#include "world/LimitRenderDistance.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"

void LimitRenderDistance::Awake() {
  SelfCamera = gameObject().GetComponent<engine::Camera>();
  if (!SelfCamera) {
    engine::Log::Error("LimitRenderDistance was not attached to a camera! (" + gameObject().Name() + ")");
    return;
  }
  std::array<float, engine::Layers::kCount> distances{};  // 0 = the camera's own far distance
  for (const LayerRenderLimitData& entry : RenderLimitData) {
    const int layer = engine::Layers::NameToLayer(entry.LayerName);
    // An unknown name costs just its own entry, and the check keeps the index below inside the
    // array.
    if (layer < 0 || layer >= static_cast<int>(distances.size())) {
      engine::Log::Warning("LimitRenderDistance: no layer named \"" + entry.LayerName + "\"");
      continue;
    }
    distances[static_cast<size_t>(layer)] = entry.RenderDistance;
  }
  SelfCamera->layerCullDistances = distances;
}
