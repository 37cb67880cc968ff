// RenderSystem: the world's renderer. Each frame's Render step culls every
// enabled mesh renderer against every enabled camera (layer mask, per-layer
// distance, frustum), batches what is left by mesh and material into
// instanced draws, adds particles and light halos, draws screen tints and the
// UI's overlay lists on top, then tells renderers whose visibility changed.
// It draws into whatever OpenGL context is current (the window's, or an
// OffscreenContext), or with the null backend draws nothing while still
// culling, so visibility callbacks work in headless runs too.
//
// Also the world's OverlaySink, the source of the graphics tier (0 lowest …
// 3), and the place screenshots come from.
//
// In a program: open the window (its context current), then
//   auto& r = RenderSystem::Install(world, {.backend = RenderBackendKind::OpenGL});
//   r.SetFramebufferSizeSource([&](int& w, int& h) { /* drawable size */ });
// before building the scene. Without a display, make an OffscreenContext
// first (kept alive longer than the world); for runs that draw nothing, use
// RenderBackendKind::Null. The world, and with it this system, must go
// before the context does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/render/Overlay.h"
#include "engine/render/RenderScale.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class World;
class Camera;
class RenderBackend;
struct RenderLists;

enum class RenderBackendKind { OpenGL, Null };

struct RenderOptions {
  RenderBackendKind backend = RenderBackendKind::Null;
  int framebufferWidth = 1280;
  int framebufferHeight = 720;
};

class RenderSystem final : public EngineSystem, public OverlaySink {
 public:
  using Options = RenderOptions;
  // Creates the system, adds it to the world and registers it as the
  // world's OverlaySink. OpenGL needs a current OpenGL 3.3 context; if the
  // backend cannot start, one line is logged and the null backend is used.
  // A world has one: installing again returns the first. Cameras, renderers,
  // lights, particle systems and tints already enabled in the world are
  // drawn from the first frame as if enabled after it.
  static RenderSystem& Install(World& world, const Options& options = {});
  // A system not yet in a world (Install makes and adds one); a null
  // backend means the null renderer.
  explicit RenderSystem(std::unique_ptr<RenderBackend> backend);
  ~RenderSystem() override;

  // The size of the framebuffer drawn into (the window's drawable size).
  void SetFramebufferSize(int width, int height);
  // Or: asked at the start of every frame (the window's drawable size).
  void SetFramebufferSizeSource(std::function<void(int& width, int& height)> source) {
    sizeSource_ = std::move(source);
  }
  // Blocks until the device has drawn everything submitted (benchmarks).
  void WaitForDevice();
  // Meshes and textures the device holds now (0 with the null backend for
  // meshes). Meshes nobody uses any more are given back within a second.
  size_t DeviceMeshCount() const;
  size_t DeviceTextureCount() const;

  RenderSettings& settings() { return settings_; }
  const RenderSettings& settings() const { return settings_; }

  // ---- graphics tier ----
  // 0 (software renderers, weak devices) … 3 (desktop GPUs; also the null
  // renderer, so headless runs behave as on a capable device); the override
  // wins when set.
  int GraphicsTier() const { return tierOverride_ >= 0 ? tierOverride_ : detectedTier_; }
  int DetectedGraphicsTier() const { return detectedTier_; }
  // -1 returns to the detected tier; other values are clamped to 0..3.
  void SetGraphicsTier(int tier);
  static int TierFromRendererString(const std::string& renderer);
  std::string RendererString() const;
  const char* BackendKind() const;

  // ---- render scale ----
  // The 3D scene drawn at this share of the framebuffer's width and height
  // (0.5 … 1) and scaled up to fill it; the UI stays at full resolution.
  // 0 (or less) makes it automatic: it starts where the device class
  // suggests (StartingRenderScale) and steps down while frames come slower
  // than the world's target frame rate (60 when there is none). Full
  // resolution unless set. Applies from the next frame.
  void SetRenderScale(float scale);
  bool RenderScaleIsAutomatic() const { return automaticScale_; }
  // The scale the scene is drawn at now.
  float RenderScale() const { return scale_; }

  // ---- screenshots ----
  // Saves the next frame drawn, after the UI, to a PNG file.
  void RequestScreenshot(std::string path);
  // Saves the framebuffer as it is now (offscreen contexts, or before the swap).
  bool SaveScreenshot(const std::string& path);
  // Keeps a device-side copy of every finished frame (after the UI), so the
  // last frame of a run can be saved after the window has presented it:
  // for `--screenshot FILE` turn this on at start and call SaveLastFrame
  // once the run has ended, whatever bounded it.
  void SetKeepLastFrame(bool keep) { keepLastFrame_ = keep; }
  bool SaveLastFrame(const std::string& path);
  bool ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height);
  // RGBA8 rows from the top; false with the null backend.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  // Save*, SaveLastFrame and WritePng return true only when the whole PNG is
  // in the file; any failure (no pixels, cannot open, a write that fails part
  // way such as a full disk) is one error line and false.
  static bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

  // ---- textures (also for materials) ----
  TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool linear) override;
  TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool linear, bool repeat);
  void UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) override;
  void DestroyTexture(TextureId id) override;

  // ---- OverlaySink ----
  void SubmitOverlay(const OverlayList& list) override;
  int FramebufferWidth() const override { return width_; }
  int FramebufferHeight() const override { return height_; }

  // What the last frame cost.
  struct Stats {
    int cameras = 0;
    int drawCalls = 0;        // mesh batches + billboard batches + overlay commands
    int meshDraws = 0;        // instanced mesh batches
    int instances = 0;        // mesh instances drawn, over all cameras
    int visibleRenderers = 0; // seen by at least one camera
    int culledRenderers = 0;  // renderer-camera pairs rejected
    int particles = 0;
    int halos = 0;
    long long triangles = 0;  // drawn by the device, over all cameras (0 with the null backend)
    // The 3D scene's target and its share of the framebuffer.
    int sceneWidth = 0, sceneHeight = 0;
    float renderScale = 1.0f;
  };
  const Stats& stats() const { return stats_; }

  void Render(World& world) override;
  // After the UI (which submits its overlay lists in its Render step), before
  // the window presents the frame.
  int Order() const override { return system_order::kRender; }

 // What the render module's components join (internal to the module).
  RenderLists& Lists();

 private:
  struct Impl;  // backend, the view being built, batches, reused buffers
  void BuildView(const Camera& camera);
  void AddParticles(const Camera& camera, const Vec3& right, const Vec3& up);
  void AddHalos(const Camera& camera, const Vec3& right, const Vec3& up);
  void DrawTints();
  void DeliverVisibility();
  TextureId GlowTexture();

  std::unique_ptr<Impl> impl_;
  RenderSettings settings_;
  int width_ = 1280, height_ = 720;
  std::function<void(int&, int&)> sizeSource_;
  float scale_ = kMaxRenderScale;
  bool automaticScale_ = false;
  RenderScaleGovernor governor_;
  double lastFrameClock_ = 0.0;  // seconds, steady clock; 0 before the first frame
  int detectedTier_ = 0;
  int tierOverride_ = -1;
  bool keepLastFrame_ = false;
  Stats stats_;
};

}  // namespace engine
