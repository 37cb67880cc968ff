/*
 * Turns the components listed for a world into draws for a graphics backend. Install creates the
 * system and lists what is already enabled; Render then runs a frame: settle the scene scale,
 * build and draw one view per camera, then tints and queued overlays at full size, then
 * screenshots, and last the visibility callbacks. BuildView stamps the renderers it sees with the
 * frame number, and DeliverVisibility compares that stamp once the cameras are done. The cameras
 * share one view and one batch map, so a view must be drawn before the next is built.
 */
#include "engine/render/RenderSystem.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/MeshDeduplicator.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderLists.h"
#include "engine/render/ScreenTint.h"

namespace engine {
namespace {

// The six planes of a view-projection (Gribb and Hartmann), as (n, d) with
// points inside when dot(n, p) + d >= 0.
struct Frustum {
  Vec4 planes[6];
  // Each clip-space limit, such as -w <= x or x <= w, becomes the last row plus or minus another
  // row. The order is left, right, bottom, top, near, far, and the near plane r3 + r2 fits
  // OpenGL's depth range of -1 to 1.
  explicit Frustum(const Mat4& m) {
    auto row = [&](int r) { return Vec4{m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)}; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
  }
  // For each plane, r is how far the box reaches along the plane's normal, and the box is rejected
  // when it lies wholly behind one plane. The planes need not have unit length, since both sides
  // of the test scale alike. A box near a corner of the frustum may pass while outside it, which
  // costs a draw but hides nothing.
  bool Intersects(const Vec3& center, const Vec3& extents) const {
    for (const Vec4& p : planes) {
      const float r = extents.x * std::fabs(p.x) + extents.y * std::fabs(p.y) + extents.z * std::fabs(p.z);
      if (p.x * center.x + p.y * center.y + p.z * center.z + p.w < -r) return false;
    }
    return true;
  }
};

// Mesh bounds carried through a pose, as centre and half extents.
void TransformBounds(const Bounds& b, const Mat4& m, Vec3& center, Vec3& extents) {
  const Vec3 c = b.Center(), e = b.Extents();
  center = m.MultiplyPoint3x4(c);
  // Absolute values give the axis-aligned box that encloses the turned one: half extents (1, 1, 1)
  // turned 45 degrees about y become about (1.41, 1, 1.41).
  for (int r = 0; r < 3; ++r)
    extents[r] = std::fabs(m.At(r, 0)) * e.x + std::fabs(m.At(r, 1)) * e.y + std::fabs(m.At(r, 2)) * e.z;
}

// Each axis counts just the part beyond the box, so a point inside gives 0. For a box at the
// origin with half extents of 1, the point (4, 0, 0) is 3 away.
float DistanceToBox(const Vec3& p, const Vec3& center, const Vec3& extents) {
  Vec3 d;
  for (int k = 0; k < 3; ++k) d[k] = std::max(std::fabs(p[k] - center[k]) - extents[k], 0.0f);
  return d.Length();
}

bool LayerDrawn(const Camera& camera, int layer) { return (camera.cullingMask & Layers::Bit(layer)) != 0; }

// The distance limit for a layer: its own cull distance, else unlimited
// (the far plane of the frustum does the rest).
float LayerLimit(const Camera& camera, int layer) {
  // Checked before the array is indexed. An entry of 0 or less also means no limit.
  if (layer < 0 || layer >= Layers::kCount) return std::numeric_limits<float>::infinity();
  const float d = camera.layerCullDistances[static_cast<size_t>(layer)];
  return d > 0 ? d : std::numeric_limits<float>::infinity();
}

// ax and ay are half sides, so the quad spans twice each of them. Its two triangles share the
// p0-p2 diagonal, and v is 0 along the +ay edge.
void PushQuad(std::vector<BillboardVertex>& out, const Vec3& c, const Vec3& ax, const Vec3& ay, uint32_t rgba) {
  const Vec3 p0 = c - ax - ay, p1 = c + ax - ay, p2 = c + ax + ay, p3 = c - ax + ay;
  auto v = [&](const Vec3& p, float u, float vv) { out.push_back({p.x, p.y, p.z, u, vv, rgba}); };
  v(p0, 0, 1); v(p1, 1, 1); v(p2, 1, 0);
  v(p0, 0, 1); v(p2, 1, 0); v(p3, 0, 0);
}

// Call after the quads are pushed, with the vertex count from before them. Quads that directly
// follow a draw of the same blend and texture extend it: 12 vertices and then 6 more become one
// draw of 18.
void AddBillboardDraw(CameraView& view, BlendMode blend, TextureId texture, size_t firstVertex) {
  const uint32_t count = static_cast<uint32_t>(view.billboards.size() - firstVertex);
  if (count == 0) return;
  if (!view.billboardDraws.empty()) {
    BillboardDraw& last = view.billboardDraws.back();
    if (last.blend == blend && last.texture == texture && last.firstVertex + last.vertexCount == firstVertex) {
      last.vertexCount += count;
      return;
    }
  }
  view.billboardDraws.push_back({blend, texture, static_cast<uint32_t>(firstVertex), count});
}

}  // namespace

struct RenderSystem::Impl {
  // The key holds bare pointers. Batch::mesh keeps the mesh alive while the entry exists, so
  // another mesh cannot turn up at the same address; the material is not held, so it is read just
  // for entries that gained a pose in the current view.
  struct BatchKey {
    const Mesh* mesh;
    const Material* material;
    bool operator==(const BatchKey&) const = default;
  };
  struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const {
      return std::hash<const void*>()(k.mesh) * 31u ^ std::hash<const void*>()(k.material);
    }
  };
  struct Batch {
    MeshPtr mesh;
    std::vector<Mat4> poses;
    float nearest = 0;  // this frame: the camera's distance to the nearest instance's bounds
  };

  std::unique_ptr<RenderBackend> backend;
  RenderLists lists;
  // Raised once per Render. It stamps the renderers a camera sees and paces the pruning of unused
  // meshes.
  uint64_t frame = 0;
  CameraView view;
  std::unordered_map<BatchKey, Batch, BatchKeyHash> batches;
  MeshDeduplicator dedup;
  struct OpaqueKey {
    bool background;
    float nearest;
    const Material* material;
    const Mesh* mesh;
    uint32_t index;  // into the view's opaque list as built
  };
  std::vector<OpaqueKey> opaqueOrder;  // reused
  // Receives the sorted draws and is then swapped with the view's list, so both buffers keep their
  // capacity.
  std::vector<MeshDraw> opaqueScratch;
  std::vector<uint32_t> order;                       // particle draw order, reused
  std::vector<std::pair<float, uint32_t>> sortKeys;  // instance order within a batch, reused
  // Only the first pendingCount slots belong to the coming frame; those after it are kept for
  // their buffers.
  std::vector<OverlayList> pendingOverlays;
  size_t pendingCount = 0;
  OverlayList tintList;
  std::string screenshotPath;
  // 0 until GlowTexture first needs it.
  TextureId glowTexture = 0;
  Material defaultParticleMaterial;
};

RenderLists* RenderListsOf(World& world) {
  RenderSystem* system = world.GetSystem<RenderSystem>();
  return system ? &system->Lists() : nullptr;
}

RenderLists& RenderSystem::Lists() { return impl_->lists; }

RenderSystem& RenderSystem::Install(World& world, const Options& options) {
  if (RenderSystem* existing = world.GetSystem<RenderSystem>()) {
    // Two would draw every frame twice.
    Log::Warning("renderer: already installed in this world; keeping the first");
    return *existing;
  }
  std::unique_ptr<RenderBackend> backend;
  if (options.backend == RenderBackendKind::OpenGL) {
    std::string why;
    backend = MakeGLRenderBackend(&why);
    if (!backend) Log::Error("renderer: OpenGL could not start (" + why + "); drawing nothing (null renderer)");
  }
  // Covers both a request for the null backend and an OpenGL start that failed, so the caller gets
  // a system either way.
  if (!backend) backend = MakeNullRenderBackend();
  auto system = std::make_unique<RenderSystem>(std::move(backend));
  system->SetFramebufferSize(options.framebufferWidth, options.framebufferHeight);
  RenderSystem* raw = world.AddSystem(std::move(system));
  world.AliasSystem<OverlaySink>(raw);
  // What was enabled before the system came joins now.
  auto join = [&]<class T>(MemberList<T> RenderLists::*list) {
    for (T* c : world.FindObjectsOfType<T>())
      if (c->IsActiveAndEnabled()) JoinRenderList(*c, c->listed_, list);
  };
  // These joins must follow AddSystem: JoinRenderList finds the lists by asking the world for its
  // RenderSystem, and before that it would find none.
  join(&RenderLists::cameras);
  join(&RenderLists::renderers);
  join(&RenderLists::lights);
  join(&RenderLists::particles);
  join(&RenderLists::tints);
  return *raw;
}

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend) : impl_(std::make_unique<Impl>()) {
  impl_->backend = std::move(backend);
  // With a null argument replaced here, the other methods can call through impl_->backend without
  // checking it.
  if (!impl_->backend) impl_->backend = MakeNullRenderBackend();
  detectedTier_ = TierFromRendererString(impl_->backend->RendererString());
  impl_->defaultParticleMaterial.name = "Default-Particle";
  impl_->defaultParticleMaterial.blend = BlendMode::Additive;
  impl_->defaultParticleMaterial.lit = false;
  Log::Info("renderer: " + std::string(impl_->backend->Kind()) + " (" + impl_->backend->RendererString() +
            "), graphics tier " + std::to_string(detectedTier_));
}

RenderSystem::~RenderSystem() = default;

void RenderSystem::WaitForDevice() { impl_->backend->Finish(); }
size_t RenderSystem::DeviceMeshCount() const { return impl_->backend->DeviceMeshCount(); }
size_t RenderSystem::DeviceTextureCount() const { return impl_->backend->DeviceTextureCount(); }
std::string RenderSystem::RendererString() const { return impl_->backend->RendererString(); }
const char* RenderSystem::BackendKind() const { return impl_->backend->Kind(); }

// Sizes under 1 become 1, which keeps BuildView from dividing by zero when the window has no area.
void RenderSystem::SetFramebufferSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

void RenderSystem::SetRenderScale(float scale) {
  const float s = ClampRenderScale(scale);
  const bool automatic = s <= 0.0f;
  const float next = automatic ? StartingRenderScale(impl_->backend->RendererString()) : s;
  // A call that changes nothing returns before Reset, so the governor keeps the frames it has
  // gathered. Asking for automatic again after the governor has stepped down does restart it: a
  // GPU now at 0.875 goes back to 1.0.
  if (automatic == automaticScale_ && next == scale_) return;
  automaticScale_ = automatic;
  scale_ = next;
  governor_.Reset(scale_);
  Log::Info("renderer: 3D scene at " + std::to_string(static_cast<int>(std::lround(scale_ * 100))) + "% of the screen" +
            (automatic ? " (automatic)" : ""));
}

void RenderSystem::SetGraphicsTier(int tier) {
  const int before = GraphicsTier();
  // A negative tier takes the override away. The tier in use is compared before and after, so an
  // override that leaves it as it was logs nothing.
  tierOverride_ = tier < 0 ? -1 : Clamp(tier, 0, 3);
  // The start-up line named the detected tier; say which one is in use now.
  if (GraphicsTier() != before)
    Log::Info("renderer: graphics tier " + std::to_string(GraphicsTier()) +
              (tierOverride_ >= 0 ? " (set; detected " + std::to_string(detectedTier_) + ")" : " (detected)"));
}

// The tests run in order on the lower-cased name and the first match wins. "Adreno (TM) 330" gives
// 1, "NVIDIA GeForce" gives 3, and a name that matches nothing, such as "Adreno (TM) 640", gets
// the middle value 2.
int RenderSystem::TierFromRendererString(const std::string& renderer) {
  std::string s = renderer;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* w) { return s.find(w) != std::string::npos; };
  // Headless runs behave as on a capable device unless told otherwise.
  if (s == "null") return 3;
  // Software rasterisers: the lowest tier.
  if (s.empty() || IsSoftwareRenderer(s)) return 0;
  // Older mobile parts.
  if (has("mali-4") || has("adreno (tm) 3") || has("powervr sgx") || has("videocore")) return 1;
  // Desktop discrete parts.
  if (has("nvidia") || has("geforce") || has("radeon") || has("amd") || has("quadro")) return 3;
  return 2;
}

// ---- textures ---------------------------------------------------------------

TextureId RenderSystem::CreateTexture(int width, int height, const uint8_t* rgba, bool linear) {
  return CreateTexture(width, height, rgba, linear, false);
}

TextureId RenderSystem::CreateTexture(int width, int height, const uint8_t* rgba, bool linear, bool repeat) {
  if (width <= 0 || height <= 0 || !rgba) {
    Log::Error("renderer: texture of " + std::to_string(width) + "x" + std::to_string(height) +
               " without pixels ignored");
    // 0 is the id that UpdateTexture and DestroyTexture ignore, so a caller may pass a failed
    // result on to them.
    return 0;
  }
  return impl_->backend->CreateTexture(width, height, rgba, linear, repeat);
}

void RenderSystem::UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) {
  if (id == 0 || width <= 0 || height <= 0 || !rgba) return;
  impl_->backend->UpdateTexture(id, width, height, rgba);
}

void RenderSystem::DestroyTexture(TextureId id) {
  if (id != 0) impl_->backend->DestroyTexture(id);
}

TextureId RenderSystem::GlowTexture() {
  if (impl_->glowTexture != 0) return impl_->glowTexture;
  // A soft round dot with a bright core: halos and default particles.
  const int n = 64;
  std::vector<uint8_t> px(static_cast<size_t>(n * n * 4));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Pixel centres are mapped to -1..1, so the dot is symmetric: column 0 gives -0.984 and
      // column 63 gives 0.984.
      const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = Clamp01(1 - r);
      // Falls off smoothly from the centre to 0 at radius 1, leaving the corners of the quad
      // clear. Halfway out a is 0.5, so v is 0.25 x 0.8 = 0.2 and the alpha byte 51.
      const float v = a * a * (0.6f + 0.4f * a);
      uint8_t* p = &px[static_cast<size_t>((y * n + x) * 4)];
      // White, so that the colour of the billboard's vertices alone decides the tint.
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(Clamp01(v) * 255));
    }
  impl_->glowTexture = impl_->backend->CreateTexture(n, n, px.data(), true, false);
  return impl_->glowTexture;
}

// ---- overlay ----------------------------------------------------------------

void RenderSystem::SubmitOverlay(const OverlayList& list) {
  // Lists are copied into kept slots, so their buffers are reused frame to frame.
  if (impl_->pendingCount == impl_->pendingOverlays.size()) impl_->pendingOverlays.emplace_back();
  // The next Render draws the lists in the order they were submitted, then sets the count back to
  // 0 and leaves the slots in place.
  impl_->pendingOverlays[impl_->pendingCount++] = list;
}

// Lays each active tint over the whole framebuffer as one quad, all in one list. It runs after
// EndScene and before the queued overlays, so a tint covers the 3D scene but not the UI.
void RenderSystem::DrawTints() {
  RenderLists& lists = impl_->lists;
  impl_->tintList.Clear();
  for (ScreenTint* tint : lists.tints) {
    if (!tint->IsActiveAndEnabled() || tint->color.a <= 0) continue;
    const uint32_t base = static_cast<uint32_t>(impl_->tintList.vertices.size());
    const uint32_t rgba = tint->color.ToRgba8();
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    impl_->tintList.vertices.push_back({0, 0, 0, 0, rgba});
    impl_->tintList.vertices.push_back({w, 0, 0, 0, rgba});
    impl_->tintList.vertices.push_back({w, h, 0, 0, rgba});
    impl_->tintList.vertices.push_back({0, h, 0, 0, rgba});
    const uint32_t first = static_cast<uint32_t>(impl_->tintList.indices.size());
    // Indices count from the start of the shared vertex array, hence the base: the second tint
    // uses 4, 5, 6 and 4, 6, 7.
    impl_->tintList.indices.insert(impl_->tintList.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    impl_->tintList.commands.push_back({0, first, 6, {}});
  }
  if (!impl_->tintList.commands.empty()) {
    impl_->backend->DrawOverlay(impl_->tintList);
    stats_.drawCalls += static_cast<int>(impl_->tintList.commands.size());
  }
}

// ---- the frame ----------------------------------------------------------------

void RenderSystem::Render(World& world) {
  RenderLists& lists = impl_->lists;
  // Raised before any view is built, so that stamps left by the last frame no longer match.
  ++impl_->frame;
  stats_ = Stats{};
  // Often enough that meshes nobody uses any more (despawned traffic) are
  // let go, and their device buffers with them, within a second or so.
  if (impl_->frame % 60 == 0) impl_->dedup.Prune();
  // The callback starts from the current size, so one that leaves w and h alone changes nothing.
  // It runs before BeginFrame, so the whole frame uses a single size.
  if (sizeSource_) {
    int w = width_, h = height_;
    sizeSource_(w, h);
    SetFramebufferSize(w, h);
  }
  impl_->backend->BeginFrame(width_, height_);
  if (automaticScale_) {
    // The wall time from one frame to the next: what the player sees,
    // whichever part of the frame is slow.
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // The first automatic frame has no earlier start to measure from, so it just records the
    // clock.
    if (lastFrameClock_ > 0.0 && governor_.Frame(now - lastFrameClock_, world.time().targetFrameRate)) {
      scale_ = governor_.Scale();
      Log::Info("renderer: frames are slow; 3D scene now at " + std::to_string(static_cast<int>(std::lround(scale_ * 100))) +
                "% of the screen");
    }
    lastFrameClock_ = now;
  }
  // Comes after the governor, so a lowered scale already applies to this frame.
  ScaledSceneSize(width_, height_, scale_, stats_.sceneWidth, stats_.sceneHeight);
  stats_.renderScale = scale_;
  impl_->backend->BeginScene(stats_.sceneWidth, stats_.sceneHeight);

  std::vector<Camera*> cameras;
  for (Camera* c : lists.cameras)
    if (c->IsActiveAndEnabled()) cameras.push_back(c);
  // Lower depths draw first and later cameras go over them; cameras of equal depth keep their list
  // order.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  // With nothing drawing, the batches of the last frame would keep their
  // meshes (and the device buffers) alive until a camera comes back.
  if (cameras.empty()) {
    impl_->batches.clear();
    impl_->view.opaque.clear();
    impl_->view.transparent.clear();
    impl_->view.additive.clear();
  }
  for (Camera* camera : cameras) {
    BuildView(*camera);
    impl_->backend->DrawView(impl_->view);
    ++stats_.cameras;
    const size_t meshDraws = impl_->view.opaque.size() + impl_->view.transparent.size() + impl_->view.additive.size();
    stats_.drawCalls += static_cast<int>(meshDraws + impl_->view.billboardDraws.size());
    stats_.meshDraws += static_cast<int>(meshDraws);
  }
  impl_->backend->EndScene();
  stats_.triangles = impl_->backend->TakeTriangleCount();

  DrawTints();
  for (size_t i = 0; i < impl_->pendingCount; ++i) {
    impl_->backend->DrawOverlay(impl_->pendingOverlays[i]);
    stats_.drawCalls += static_cast<int>(impl_->pendingOverlays[i].commands.size());
  }
  impl_->pendingCount = 0;

  // Taken after the tints and overlays, so the kept frame and a requested screenshot both include
  // the UI.
  if (keepLastFrame_) impl_->backend->KeepFrame(width_, height_);
  if (!impl_->screenshotPath.empty()) {
    const std::string path = std::move(impl_->screenshotPath);
    // A moved-from string may still hold text, so it is cleared to make sure that one request
    // saves one picture.
    impl_->screenshotPath.clear();
    SaveScreenshot(path);
  }
  // Comes last, when the cameras have all stamped what they see; being seen by one of them is
  // enough to count as visible.
  DeliverVisibility();
}

// Refills the shared view for one camera: mesh renderers are culled and sorted into draws, then
// particles and halos are added as billboards. A mesh draw names a run of v.instances, so the
// poses of a batch must be appended together, just before its draw is recorded.
void RenderSystem::BuildView(const Camera& camera) {
  RenderLists& lists = impl_->lists;
  CameraView& v = impl_->view;
  // Uses the framebuffer's shape rather than the scaled scene's, because the scene is stretched to
  // fill the framebuffer in the end and rounding may have altered its shape slightly.
  const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
  v.view = camera.ViewMatrix();
  v.projection = camera.ProjectionMatrix(aspect);
  v.viewProjection = v.projection * v.view;
  v.inverseViewProjection = v.viewProjection.Inverse();
  v.position = camera.transform().Position();
  v.clear = camera.clear;
  v.background = camera.backgroundColor;
  v.sky = camera.sky;
  v.settings = settings_;
  v.instances.clear();
  v.opaque.clear();
  v.transparent.clear();
  v.additive.clear();
  v.billboards.clear();
  v.billboardDraws.clear();
  // The entries stay so that their pose buffers can be reused; those still empty after the scan
  // are erased further down.
  for (auto& [key, batch] : impl_->batches) batch.poses.clear();

  const Frustum frustum(v.viewProjection);
  // Taking the larger value keeps surfaces in front of the fog from being culled when fogEnd is
  // set below fogStart. Infinity turns the test off.
  const float fogLimit = settings_.fog && settings_.cullBeyondFogEnd ? std::max(settings_.fogEnd, settings_.fogStart)
                                                                     : std::numeric_limits<float>::infinity();
  struct Sorted {
    float distance;
    MeshDraw draw;
  };
  std::vector<Sorted> transparent;
  std::vector<Mat4> transparentPoses;

  for (MeshRenderer* r : lists.renderers) {
    if (!r->mesh()) continue;
    // Separately built but identical meshes draw as one.
    const MeshPtr& mesh = impl_->dedup.Canonical(r->mesh());
    const MaterialPtr& material = r->sharedMaterial();
    // A renderer with nothing to draw, or without valid bounds to test, is passed over and not
    // counted as culled.
    if (!mesh || !material || mesh->indices.empty() || !mesh->bounds().valid) continue;
    const int layer = r->gameObject().Layer();
    if (!LayerDrawn(camera, layer)) {
      // Counted once per camera, so a renderer that two cameras miss adds 2.
      ++stats_.culledRenderers;
      continue;
    }
    const Mat4& pose = r->transform().LocalToWorldMatrix();
    Vec3 center, extents;
    TransformBounds(mesh->bounds(), pose, center, extents);
    // Measured to the nearest point of the bounds, so a long object is kept while any part of it
    // is in range: with its centre 120 away and a half length of 50 towards the camera, it counts
    // as 70.
    const float distance = DistanceToBox(v.position, center, extents);
    if (distance > LayerLimit(camera, layer) || (material->castsFog && distance > fogLimit) ||
        !frustum.Intersects(center, extents)) {
      ++stats_.culledRenderers;
      continue;
    }
    // The stamp outlasts this view, so a later camera that misses the renderer does not undo it.
    r->visibleStamp_ = impl_->frame;
    if (material->blend != BlendMode::AlphaBlend) {
      // Opaque and additive surfaces do not depend on drawing order: batch them.
      Impl::Batch& batch = impl_->batches[Impl::BatchKey{mesh.get(), material.get()}];
      // Holding the mesh here is what keeps the key's bare mesh pointer valid.
      if (batch.mesh != mesh) batch.mesh = mesh;
      // A batch without poses still carries the distance from an earlier view, so its first
      // instance sets the value afresh and later ones can only lower it.
      batch.nearest = batch.poses.empty() ? distance : std::min(batch.nearest, distance);
      batch.poses.push_back(pose);
    } else {
      // Sorted by the distance to the centre of the bounds, not to their nearest point as in the
      // culling. firstInstance counts from the start of transparentPoses for now and is shifted
      // once the batched instances are in place.
      transparent.push_back({Vec3::Distance(center, v.position),
                             MeshDraw{mesh, material.get(), static_cast<uint32_t>(transparentPoses.size()), 1}});
      transparentPoses.push_back(pose);
    }
  }

  // Opaque and additive: one instanced draw per mesh and material.
  for (auto it = impl_->batches.begin(); it != impl_->batches.end();) {
    Impl::Batch& batch = it->second;
    if (batch.poses.empty()) {
      // Unused this frame: let go of the mesh so it can be freed.
      it = impl_->batches.erase(it);
      continue;
    }
    // Near to far inside a batch, so the depth test rejects hidden pixels
    // before they are shaded (a large win on software rasterisers).
    if (batch.poses.size() > 1) {
      const Vec3 eye = v.position;
      auto depthOf = [&](const Mat4& m) {
        // Elements 12 to 14 of the matrix are its translation, so instances are ordered by their
        // origin. The squared distance gives the same order without a square root.
        const float dx = m.m[12] - eye.x, dy = m.m[13] - eye.y, dz = m.m[14] - eye.z;
        return dx * dx + dy * dy + dz * dz;
      };
      // Pairs of distance and index are sorted instead of the matrices, which are much larger to
      // move; the poses are then copied once, in the sorted order.
      impl_->sortKeys.resize(batch.poses.size());
      for (size_t i = 0; i < batch.poses.size(); ++i) impl_->sortKeys[i] = {depthOf(batch.poses[i]), static_cast<uint32_t>(i)};
      std::sort(impl_->sortKeys.begin(), impl_->sortKeys.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& key : impl_->sortKeys) v.instances.push_back(batch.poses[key.second]);
    } else {
      v.instances.push_back(batch.poses[0]);
    }
    // The poses were just appended, so the run starts that many before the end: 10 instances in
    // all after a batch of 4 gives 6.
    const uint32_t first = static_cast<uint32_t>(v.instances.size() - batch.poses.size());
    if (it->first.material->blend == BlendMode::Additive) {
      v.additive.push_back({batch.mesh, it->first.material, first, static_cast<uint32_t>(batch.poses.size())});
    } else {
      // opaqueOrder and v.opaque grow together, so the size before this push is the index the draw
      // below is about to get. Adding to one without the other would pair keys with the wrong
      // draws.
      impl_->opaqueOrder.push_back({it->first.material->background, batch.nearest, it->first.material,
                                    it->first.mesh, static_cast<uint32_t>(impl_->opaqueOrder.size())});
      v.opaque.push_back({batch.mesh, it->first.material, first, static_cast<uint32_t>(batch.poses.size())});
    }
    stats_.instances += static_cast<int>(batch.poses.size());
    ++it;
  }
  // Opaque batches near to far, so hidden pixels fail the depth test before
  // they are shaded (on a software rasteriser most of a frame's cost is
  // shading); backgrounds last. Equal distances by material and mesh, so the
  // order does not flicker from frame to frame.
  std::sort(impl_->opaqueOrder.begin(), impl_->opaqueOrder.end(), [](const Impl::OpaqueKey& a, const Impl::OpaqueKey& b) {
    // True when a is the ordinary surface and b the background, which puts backgrounds last
    // whatever their distance.
    if (a.background != b.background) return b.background;
    if (a.nearest != b.nearest) return a.nearest < b.nearest;
    return a.material != b.material ? a.material < b.material : a.mesh < b.mesh;
  });
  impl_->opaqueScratch.clear();
  // Each index occurs once, so a draw can be moved out rather than copied; the moved-from list
  // becomes the scratch buffer in the swap.
  for (const Impl::OpaqueKey& k : impl_->opaqueOrder) impl_->opaqueScratch.push_back(std::move(v.opaque[k.index]));
  v.opaque.swap(impl_->opaqueScratch);
  // Must be empty before the next view, because its size supplies the indices.
  impl_->opaqueOrder.clear();
  // Transparent: far to near, one draw each.
  std::stable_sort(transparent.begin(), transparent.end(),
                   [](const Sorted& a, const Sorted& b) { return a.distance > b.distance; });
  const uint32_t base = static_cast<uint32_t>(v.instances.size());
  v.instances.insert(v.instances.end(), transparentPoses.begin(), transparentPoses.end());
  for (Sorted& s : transparent) {
    // The transparent poses follow the batched ones: with 100 batched instances, transparent pose
    // 3 becomes 103. The poses stay in scan order, as just the draws are sorted and each names its
    // own pose.
    s.draw.firstInstance += base;
    v.transparent.push_back(std::move(s.draw));
    ++stats_.instances;
  }

  // The camera's right and up axes in world space; quads built on them lie parallel to the screen.
  const Quat rot = camera.transform().Rotation();
  const Vec3 right = rot * Vec3::Right(), up = rot * Vec3::Up();
  AddParticles(camera, right, up);
  AddHalos(camera, right, up);
}

// Adds the quads of the particle systems on this camera's layers, with one draw per system unless
// AddBillboardDraw can merge them. It needs v.viewProjection and v.position, which BuildView has
// set by then.
void RenderSystem::AddParticles(const Camera& camera, const Vec3& right, const Vec3& up) {
  RenderLists& lists = impl_->lists;
  CameraView& v = impl_->view;
  // Alpha-blended systems first, so additive glow lands on top of smoke.
  std::vector<ParticleSystem*> systems;
  for (ParticleSystem* ps : lists.particles)
    if (ps->ParticleCount() > 0 && LayerDrawn(camera, ps->gameObject().Layer())) systems.push_back(ps);
  std::stable_sort(systems.begin(), systems.end(), [&](ParticleSystem* a, ParticleSystem* b) {
    // A system without a material counts as additive, to agree with the default material it is
    // drawn with below.
    const BlendMode ba = a->material ? a->material->blend : BlendMode::Additive;
    const BlendMode bb = b->material ? b->material->blend : BlendMode::Additive;
    // False sorts before true, so additive systems go last; the stable sort keeps list order
    // within each group.
    return (ba == BlendMode::Additive) < (bb == BlendMode::Additive);
  });
  const Frustum frustum(v.viewProjection);
  for (ParticleSystem* ps : systems) {
    const Material& m = ps->material ? *ps->material : impl_->defaultParticleMaterial;
    const TextureId texture = m.texture != 0 ? m.texture : GlowTexture();
    const bool local = ps->simulationSpace == ParticleSpace::Local;
    const Mat4& toWorld = ps->transform().LocalToWorldMatrix();
    const float limit = LayerLimit(camera, ps->gameObject().Layer());
    const size_t first = v.billboards.size();
    // Alpha-blended particles (smoke) are drawn far to near; additive ones need no order.
    const std::vector<Particle>& all = ps->Particles();
    impl_->order.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i) impl_->order[i] = static_cast<uint32_t>(i);
    if (m.blend != BlendMode::Additive) {
      // For local particles the eye is brought into their space once, which saves moving each
      // particle into the world just to sort it.
      const Vec3 eye = local ? ps->transform().InverseTransformPoint(v.position) : v.position;
      std::sort(impl_->order.begin(), impl_->order.end(), [&](uint32_t a, uint32_t b) {
        return (all[a].position - eye).LengthSquared() > (all[b].position - eye).LengthSquared();
      });
    }
    for (uint32_t index : impl_->order) {
      const Particle& p = all[index];
      const float t = Clamp01(p.age / p.lifetime);
      const Vec3 pos = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
      // The scale runs from 1 at birth to endSizeScale at the end of life: size 2 with an end
      // scale of 0.5 is 1.5 halfway through.
      const float size = p.size * LerpUnclamped(1.0f, ps->endSizeScale, t);
      if (Vec3::Distance(pos, v.position) > limit) continue;
      Vec3 ax = right * (size * 0.5f), ay = up * (size * 0.5f);
      // The corners of the square lie about 0.71 of its size from the centre, so the full size on
      // each axis covers it whichever way the camera is turned.
      Vec3 reach = Vec3::One() * size;
      if (ps->velocityStretch > 0) {
        const Vec3 vel = local ? toWorld.MultiplyVector(p.velocity) : p.velocity;
        const Vec3 dir = vel.Normalized();
        // Perpendicular to both the motion and the line of sight, so the streak shows its broad
        // face to the camera.
        const Vec3 side = Vec3::Cross(dir, (pos - v.position).Normalized()).Normalized();
        // A particle at rest has no direction, and one moving straight along the line of sight has
        // no side; both keep the plain camera-facing square.
        if (dir != Vec3::Zero() && side != Vec3::Zero()) {
          // Half the length: size 0.2 at speed 10 with a stretch of 0.05 gives 0.1 + 0.25 = 0.35,
          // so the streak is 0.7 long. The width stays at the particle's size.
          ay = dir * (size * 0.5f + vel.Length() * ps->velocityStretch * 0.5f);
          ax = side * (size * 0.5f);
          // A streak reaches far from its centre: cull by all of it.
          for (int k = 0; k < 3; ++k) reach[k] = std::max(reach[k], std::fabs(ax[k]) + std::fabs(ay[k]));
        }
      }
      if (!frustum.Intersects(pos, reach)) continue;
      // The fade starts from white, so a new particle shows its own colour times the material's,
      // and moves towards endColor with age.
      const Color c = m.baseColor * p.color * Color::Lerp(Color::White(), ps->endColor, t);
      PushQuad(v.billboards, pos, ax, ay, c.ToRgba8());
      ++stats_.particles;
    }
    // An opaque material is drawn alpha-blended here, and the sort above treats it likewise, far
    // to near. If all particles were culled no draw is added.
    AddBillboardDraw(v, m.blend == BlendMode::Opaque ? BlendMode::AlphaBlend : m.blend, texture, first);
  }
}

// Makes one pass over the lights for two results: halo quads for the billboards, and the point
// lights that light surfaces in this view. The two are chosen separately, so a light may give
// both, either or neither.
void RenderSystem::AddHalos(const Camera& camera, const Vec3& right, const Vec3& up) {
  RenderLists& lists = impl_->lists;
  CameraView& v = impl_->view;
  const size_t first = v.billboards.size();
  const Frustum frustum(v.viewProjection);
  std::vector<std::pair<float, PointLightData>> candidates;
  v.pointLights.clear();
  for (Light* light : lists.lights) {
    if (!light->IsActiveAndEnabled() || light->intensity <= 0) continue;
    const int layer = light->gameObject().Layer();
    if (!LayerDrawn(camera, layer)) continue;
    const Vec3 pos = light->transform().Position();
    const float d = Vec3::Distance(pos, v.position);
    // d minus the range is the distance to the near edge of the light's reach: 40 for a light 50
    // away with a range of 10, and negative when the camera stands inside it.
    if (light->lightsSurfaces && light->range > 0 && d - light->range < camera.farClipPlane &&
        frustum.Intersects(pos, Vec3::One() * light->range)) {
      Color c = light->color * light->intensity;
      candidates.push_back({d - light->range, PointLightData{pos, c, light->range}});
    }
    if (!light->drawHalo || d > light->haloDistance || d > LayerLimit(camera, layer)) continue;
    const float size = light->haloSize;
    if (!frustum.Intersects(pos, Vec3::One() * size)) continue;
    // Drawn a little towards the camera so the lamp's own housing does not cut it.
    const Vec3 toCamera = (v.position - pos).Normalized();
    // The shift is half the halo's size but at most half the way to the camera, so the halo stays
    // in front of the eye: size 2 moves 1 m when seen from 10 m, and 0.5 m when seen from 1 m.
    const Vec3 c = pos + toCamera * std::min(size * 0.5f, d * 0.5f);
    Color col = light->color * light->intensity;
    // Set after the multiplication, so that intensity acts on the colour and not on the alpha.
    col.a = 1.0f;
    PushQuad(v.billboards, c, right * (size * 0.5f), up * (size * 0.5f), col.ToRgba8());
    ++stats_.halos;
  }
  // Joins the last particle draw when that one is additive and uses the glow texture too.
  AddBillboardDraw(v, BlendMode::Additive, GlowTexture(), first);
  // The lights whose reach comes nearest the camera light the surfaces.
  const size_t keep = std::min(candidates.size(), static_cast<size_t>(kMaxPointLights));
  // Puts just the first keep entries in order, as the rest are dropped. keep is no larger than the
  // list, so the middle iterator stays in range even when there are no candidates.
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<long>(keep), candidates.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keep; ++i) v.pointLights.push_back(candidates[i].second);
}

void RenderSystem::DeliverVisibility() {
  RenderLists& lists = impl_->lists;
  // Held as Refs because a callback may destroy a renderer whose turn is still to come; Get then
  // gives null and the entry is skipped.
  std::vector<std::pair<Ref<MeshRenderer>, bool>> changes;
  for (MeshRenderer* r : lists.renderers) {
    const bool seen = r->visibleStamp_ == impl_->frame;
    if (seen) ++stats_.visibleRenderers;
    // Just the changes are gathered, so a renderer that stays in view, or out of it, is not told
    // again each frame.
    if (seen != r->IsVisible()) changes.emplace_back(Ref<MeshRenderer>(r), seen);
  }
  // Callbacks may switch renderers on and off; deliver after the scan.
  // One switched off by an earlier callback was told it is unseen then;
  // it must not be marked seen after that.
  for (auto& [ref, seen] : changes)
    if (MeshRenderer* r = ref.Get())
      r->SetVisibleFromRenderer(seen && r->InRenderList() && r->IsActiveAndEnabled());
}

// ---- screenshots ----------------------------------------------------------------

void RenderSystem::RequestScreenshot(std::string path) { impl_->screenshotPath = std::move(path); }

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  width = width_;
  height = height_;
  return impl_->backend->ReadPixels(width_, height_, rgba);
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) {
    Log::Error("screenshot: the " + std::string(impl_->backend->Kind()) + " renderer has no pixels; " + path +
               " not written");
    return false;
  }
  return WritePng(path, w, h, rgba);
}

bool RenderSystem::ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
  // Needs frame keeping to have been on while a frame was rendered; once it is off this returns
  // false, even if the backend still holds a copy.
  return keepLastFrame_ && impl_->backend->ReadKeptFrame(width, height, rgba);
}

bool RenderSystem::SaveLastFrame(const std::string& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadLastFrame(rgba, w, h)) {
    Log::Error("screenshot: no frame was kept (" + std::string(impl_->backend->Kind()) + " renderer); " + path +
               " not written");
    return false;
  }
  return WritePng(path, w, h, rgba);
}

bool RenderSystem::WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // The cast comes first so that the product is formed in size_t and not in int; 1920x1080 needs
  // 8,294,400 bytes. A larger buffer is accepted.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    Log::Error("screenshot: no image to write to " + path);
    return false;
  }
  // Screens are opaque: drop the framebuffer's alpha.
  std::vector<uint8_t> opaque = rgba;
  // Alpha is the fourth byte of each pixel, so the bytes changed are 3, 7, 11 and so on.
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  // Encoded in memory and written here, so a write that fails part way (a
  // full disk) is seen: the image writer's own file output ignores it.
  std::vector<uint8_t> png;
  // Captures nothing, so that it converts to the plain function pointer the encoder takes; the
  // output vector comes in through the context argument instead.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, opaque.data(), width * 4) || png.empty()) {
    Log::Error("screenshot: cannot encode the image for " + path);
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    Log::Error("screenshot: cannot open " + path + " (" + std::strerror(errno) + ")");
    return false;
  }
  // The flush hands stdio's buffer to the system, so an error that would otherwise wait until the
  // close shows here. It is skipped after a short write.
  const bool wrote = std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0;
  // Saved before fclose, which may overwrite errno.
  const int writeError = errno;
  // Closed whatever the write gave, so the handle is released, and checked because closing can
  // fail as well. When the write was fine and the close was not, the message uses the errno left
  // by the close.
  const bool closed = std::fclose(file) == 0;
  if (!wrote || !closed) {
    Log::Error("screenshot: " + path + " could not be written in full (" +
               std::strerror(wrote ? errno : writeError) + ")");
    return false;
  }
  Log::Info("screenshot: " + path);
  return true;
}

}  // namespace engine
