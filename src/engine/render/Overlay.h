// Overlay: the 2D layer drawn over the 3D scene — the UI toolkit's widgets,
// text and toasts, and full-screen tints. The UI fills an OverlayList each
// frame and submits it; the renderer draws the lists in submission order
// after the cameras, with alpha blending and no depth test.
//
// Coordinates are framebuffer pixels with the origin at the bottom-left
// (y up), matching touch positions. Colours are RGBA8 (r in the low byte).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

struct OverlayVertex {
  float x, y;    // pixels, origin bottom-left
  float u, v;    // texture coordinates (v = 0 at the top row of the texture data)
  uint32_t rgba; // multiplied with the texture
};

struct OverlayClip {
  bool enabled = false;
  int x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom-left
};

struct OverlayCommand {
  TextureId texture = 0;  // 0 = plain white
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  OverlayClip clip;
};

struct OverlayList {
  std::vector<OverlayVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<OverlayCommand> commands;
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

// What the renderer offers the UI. Registered as a world system
// (world.GetSystem<OverlaySink>()); a headless run gets a null one.
class OverlaySink {
 public:
  virtual ~OverlaySink() = default;
  // An RGBA8 texture (rows top to bottom). `linear`: smooth filtering.
  virtual TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool linear) = 0;
  virtual void UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) = 0;
  virtual void DestroyTexture(TextureId id) = 0;
  // Draws this frame, after the 3D scene; lists submitted later are on top.
  virtual void SubmitOverlay(const OverlayList& list) = 0;
  // The size of what is drawn, in pixels.
  virtual int FramebufferWidth() const = 0;
  virtual int FramebufferHeight() const = 0;
};

}  // namespace engine
