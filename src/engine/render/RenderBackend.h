// RenderBackend: what the render system asks of a graphics API once it has
// culled and batched a frame — draw a camera's view (sky, instanced mesh
// batches, billboards), draw overlay lists, manage textures, read pixels.
// The OpenGL backend draws; the null backend keeps no pixels, for headless
// runs. Internal to the render module: game code talks to RenderSystem.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Overlay.h"
#include "engine/render/RenderSettings.h"

namespace engine {

// One draw: a mesh with a material at `instanceCount` poses taken from the
// view's instance array starting at `firstInstance`.
struct MeshDraw {
  MeshPtr mesh;
  const Material* material = nullptr;
  uint32_t firstInstance = 0;
  uint32_t instanceCount = 0;
};

struct BillboardVertex {
  float x, y, z;
  float u, v;
  uint32_t rgba;
};

// Camera-facing quads (particles, halos), six vertices per quad.
struct BillboardDraw {
  BlendMode blend = BlendMode::Additive;
  TextureId texture = 0;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
};

// A light that reaches lit surfaces this frame (colour already times intensity).
struct PointLightData {
  Vec3 position;
  Color color;
  float range = 1.0f;
};
inline constexpr int kMaxPointLights = 8;

struct CameraView {
  Mat4 view, projection, viewProjection, inverseViewProjection;
  Vec3 position;
  CameraClear clear = CameraClear::Sky;
  Color background;
  SkyGradient sky;
  RenderSettings settings;
  std::vector<PointLightData> pointLights;  // at most kMaxPointLights, nearest the camera
  std::vector<Mat4> instances;
  std::vector<MeshDraw> opaque;       // sorted to keep state changes few
  std::vector<MeshDraw> transparent;  // alpha-blended, back to front
  std::vector<MeshDraw> additive;     // after those, in any order
  std::vector<BillboardVertex> billboards;
  std::vector<BillboardDraw> billboardDraws;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // "OpenGL" or "null".
  virtual const char* Kind() const = 0;
  // The device's own description (the GL renderer string; "null").
  virtual std::string RendererString() const = 0;
  virtual void BeginFrame(int width, int height) = 0;
  // The views that follow are drawn into a scene target of this size (the
  // framebuffer's own when it is as large) until EndScene scales it up to
  // fill the framebuffer; overlays come after, at full size.
  virtual void BeginScene(int width, int height) {}
  virtual void EndScene() {}
  virtual void DrawView(const CameraView& view) = 0;
  virtual void DrawOverlay(const OverlayList& list) = 0;
  virtual TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool linear, bool repeat) = 0;
  virtual void UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) = 0;
  virtual void DestroyTexture(TextureId id) = 0;
  // The framebuffer as RGBA8 rows from the top; false when there are no pixels.
  virtual bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;
  // Keeps a copy of the frame just drawn, readable after the window has
  // presented it; ReadKeptFrame gives it as ReadPixels would.
  virtual void KeepFrame(int width, int height) {}
  virtual bool ReadKeptFrame(int& width, int& height, std::vector<uint8_t>& rgba) { return false; }
  // Triangles submitted since the last call (counting every instance).
  virtual long long TakeTriangleCount() { return 0; }
  // Waits until the device has finished the frame (benchmarks).
  virtual void Finish() {}
  // Meshes and textures held on the device now (to see that what the game
  // lets go of is given back).
  virtual size_t DeviceMeshCount() const { return 0; }
  virtual size_t DeviceTextureCount() const { return 0; }
};

std::unique_ptr<RenderBackend> MakeNullRenderBackend();
// Needs a current OpenGL 3.3 context; null, with the reason in *why, if it cannot start.
std::unique_ptr<RenderBackend> MakeGLRenderBackend(std::string* why = nullptr);

}  // namespace engine
