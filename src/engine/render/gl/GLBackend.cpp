// The OpenGL 3.3 core backend: one shader for meshes (instanced, lit by the
// sun and ambient, fogged), one for billboards, one for the sky gradient and
// one for the overlay. Meshes are uploaded on first use and again when their
// version changes; their buffers go (at the next frame) when the mesh
// itself is gone.
#include <dlfcn.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/gl/GLShaders.h"

namespace engine {
namespace {

// True when some OpenGL context is current on this thread. libepoxy aborts
// the program on the first GL call without one, so ask the loaded GLX or EGL
// library first (without loading either: a context needs it loaded already).
bool ContextIsCurrent() {
  using GetCurrent = void* (*)();
  // Each entry pairs a library with its own query function, since a context made through EGL is
  // not reported by GLX and the other way round.
  const char* libraries[][2] = {{"libEGL.so.1", "eglGetCurrentContext"},
                                {"libGLX.so.0", "glXGetCurrentContext"},
                                {"libGL.so.1", "glXGetCurrentContext"}};
  for (const auto& [library, function] : libraries) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, but still counts a
    // reference, which the dlclose below gives back. The query has to run before that.
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) continue;
    auto get = reinterpret_cast<GetCurrent>(dlsym(handle, function));
    const bool current = get && get() != nullptr;
    dlclose(handle);
    if (current) return true;
  }
  return false;
}

// Returns 0 on failure, with the driver's log in why. On success why is left alone, so a message
// from an earlier failure survives.
GLuint Compile(GLenum type, const char* source, const char* what, std::string& why) {
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    // The array starts zeroed and one byte is held back, so the log reads as a terminated string
    // even if the driver writes nothing.
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    why = std::string("shader ") + what + " does not compile: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, const char* what, std::string& why) {
  // Both stages are compiled before either result is checked. If both fail, why ends up with the
  // fragment shader's message, because that one is written last.
  const GLuint v = Compile(GL_VERTEX_SHADER, vs, what, why), f = Compile(GL_FRAGMENT_SHADER, fs, what, why);
  if (!v || !f) return 0;
  const GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it. The driver frees it when the program goes, so no
  // shader names need to be kept.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
    why = std::string("shader ") + what + " does not link: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void SetColor3(GLint loc, const Color& c, float scale = 1.0f) { glUniform3f(loc, c.r * scale, c.g * scale, c.b * scale); }

// One mesh's device copy. A vao of 0 means nothing is uploaded, which is the state Free puts it
// back into; Upload tests for it before creating buffers.
struct GLMesh {
  // Weak, so the cache does not keep a mesh alive. Its expiry is what tells CollectMeshes to free
  // the buffers.
  std::weak_ptr<Mesh> source;
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  size_t vboBytes = 0, iboBytes = 0;
};

// The mesh shader is compiled in variants, one per combination of these.
enum MeshVariantBit { kLit = 1, kPointLights = 2, kFog = 4, kTextured = 8 };
// Four independent bits give 2^4 = 16 combinations, used directly as indices into meshPrograms_. A
// lit, textured surface without fog or point lights is 1 + 8 = 9. A new bit has to double this
// number.
constexpr int kMeshVariants = 16;

// A compiled variant with its uniform locations. A location of -1 means the variant has no such
// uniform, and GL silently ignores values set on -1, so shared setup code needs no test per
// variant.
struct MeshProgram {
  GLuint id = 0;
  // failed stops a broken variant from being compiled again at each draw; logged keeps its error
  // to one line.
  bool failed = false, logged = false;
  uint64_t viewSerial = 0;  // the view whose uniforms it holds
  GLint viewProj = -1, base = -1, useVC = -1, emissive = -1, tex = -1, sunDir = -1, sunColor = -1, ambient = -1,
        fogColor = -1, fogRange = -1, camPos = -1, additive = -1, lightCount = -1, lightPos = -1, lightColor = -1,
        lightRange = -1;
};

class GLBackend final : public RenderBackend {
 public:
  // Runs once, before any other method, with the context current. On false the object is unusable
  // and why says what was missing; the destructor then releases whatever was already made.
  bool Start(std::string& why) {
    if (!ContextIsCurrent()) {
      why = "no OpenGL context is current";
      return false;
    }
    // Set before the first GL call, so that a start that fails further down still has its objects
    // freed by the destructor.
    live_ = true;
    const GLubyte* renderer = glGetString(GL_RENDERER);
    if (!renderer) {
      why = "the context answers no renderer name";
      return false;
    }
    renderer_ = reinterpret_cast<const char*>(renderer);
    // epoxy reports the version as major times ten plus minor, so 3.3 is 33 and 4.6 is 46.
    if (epoxy_gl_version() < 33) {
      why = "OpenGL " + std::to_string(epoxy_gl_version()) + " found, 3.3 needed";
      return false;
    }
    // All four are linked before any is checked, so when several fail, why holds the message of
    // the last one.
    billboardProgram_ = Link(kBillboardVertex, kTintedTextureFragment, "billboard", why);
    skyProgram_ = Link(kSkyVertex, kSkyFragment, "sky", why);
    overlayProgram_ = Link(kOverlayVertex, kTintedTextureFragment, "overlay", why);
    upscaleProgram_ = Link(kUpscaleVertex, kUpscaleFragment, "upscale", why);
    // The fullest mesh variant now, so a shader fault shows at start-up.
    if (!billboardProgram_ || !skyProgram_ || !overlayProgram_ || !upscaleProgram_ || !MeshVariant(kMeshVariants - 1, why)) return false;

    // The instance buffer gets its storage in DrawView. The empty vertex array is for the
    // full-screen triangles, which read no attributes: a core profile refuses to draw without a
    // vertex array bound.
    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &emptyVao_);
    // Billboards and overlay: one streaming buffer each.
    glGenVertexArrays(1, &billboardVao_);
    glGenBuffers(1, &billboardVbo_);
    glBindVertexArray(billboardVao_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
    glEnableVertexAttribArray(0);
    // The byte offsets 0, 12 and 20 follow three position floats, two texture coordinate floats
    // and four colour bytes. They must change together with BillboardVertex. The colour is
    // normalised, so a byte of 255 arrives as 1.0.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BillboardVertex), reinterpret_cast<void*>(20));

    glGenVertexArrays(1, &overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glGenBuffers(1, &overlayIbo_);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    // The index buffer binding is stored in the vertex array, so binding overlayVao_ later brings
    // it back. The GL_ARRAY_BUFFER binding is not stored there, which is why DrawOverlay binds the
    // vertex buffer again before filling it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // Overlay positions have two floats, not three, so the texture coordinates start at byte 8 and
    // the colour at byte 16.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayVertex), reinterpret_cast<void*>(16));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    // Samples as opaque white everywhere. Texture hands it out for ids it does not know, so there
    // is a valid texture to bind for surfaces that have none.
    whiteTexture_ = MakeTexture(1, 1, white, false, true);
    // GL holds an error until it is read, so this one check covers all the calls above.
    if (glGetError() != GL_NO_ERROR) {
      why = "setting up the buffers failed";
      return false;
    }
    return true;
  }

  // Names that were never created are 0, which the glDelete calls ignore, so this also works after
  // a Start that stopped half way.
  ~GLBackend() override {
    // GL objects go with their context; without one current there is nothing
    // to free (and libepoxy would abort on the call).
    if (!live_ || !ContextIsCurrent()) return;
    for (auto& [key, m] : meshes_) Free(m);
    for (auto& [id, tex] : textures_) glDeleteTextures(1, &tex);
    glDeleteTextures(1, &whiteTexture_);
    if (keptTexture_) glDeleteTextures(1, &keptTexture_);
    FreeSceneTarget();
    GLuint buffers[] = {instanceVbo_, billboardVbo_, overlayVbo_, overlayIbo_};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {emptyVao_, billboardVao_, overlayVao_};
    glDeleteVertexArrays(3, vaos);
    for (const MeshProgram& m : meshPrograms_)
      if (m.id) glDeleteProgram(m.id);
    for (GLuint p : {billboardProgram_, skyProgram_, overlayProgram_, upscaleProgram_}) glDeleteProgram(p);
  }

  const char* Kind() const override { return "OpenGL"; }
  std::string RendererString() const override { return renderer_; }

  // Comes first in a frame. The view size starts out equal to the framebuffer, so views drawn
  // without BeginScene, or after it declined to scale, fill the framebuffer.
  void BeginFrame(int width, int height) override {
    width_ = width;
    height_ = height;
    viewWidth_ = width;
    viewHeight_ = height;
    glViewport(0, 0, width, height);
    // glClear obeys both the scissor box and the depth mask. A leftover box would limit the clear
    // to a part of the frame, and a mask left off would keep last frame's depth.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Every frame: traffic spawns and despawns hundreds of meshes in a few
    // frames, and each holds device buffers until collected. A scan of
    // weak pointers costs little next to a frame.
    CollectMeshes();
  }

  // Redirects the following views into a smaller target when the size differs from the frame's.
  // With a 1280x720 frame, 640x360 switches to the scene target, while 1280x720 returns early and
  // draws straight into the frame. Needs BeginFrame before it and EndScene after it.
  void BeginScene(int width, int height) override {
    viewWidth_ = width;
    viewHeight_ = height;
    scaled_ = width != width_ || height != height_;
    if (!scaled_) return;
    // The frame's own framebuffer: the window's, or an offscreen context's object.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    frameFbo_ = static_cast<GLuint>(target);
    // The target is kept from frame to frame and rebuilt only when the size changes, so a steady
    // scale costs no allocation.
    if (!sceneFbo_ || sceneWidth_ != width || sceneHeight_ != height) {
      FreeSceneTarget();
      glGenFramebuffers(1, &sceneFbo_);
      glGenTextures(1, &sceneColor_);
      glBindTexture(GL_TEXTURE_2D, sceneColor_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      // The default minifying filter expects mipmaps, and without them the texture would be
      // incomplete and could not be sampled. Linear filtering also smooths the stretch in
      // EndScene.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glGenRenderbuffers(1, &sceneDepth_);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
      glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
      const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      // Back to the frame's framebuffer before the result is looked at, so the fallback below
      // draws into the frame and does not delete a framebuffer that is still bound.
      glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
      sceneWidth_ = width;
      sceneHeight_ = height;
      if (!complete) {
        // Draw at full size rather than into nothing.
        FreeSceneTarget();
        // With scaled_ off, EndScene does nothing and the views use the full size. FreeSceneTarget
        // has zeroed the stored size and names, so the next BeginScene tries again.
        scaled_ = false;
        viewWidth_ = width_;
        viewHeight_ = height_;
        return;
      }
    }
    // The new target needs its own viewport and clear, because those in BeginFrame applied to the
    // frame's framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  void EndScene() override {
    if (!scaled_) return;
    // Stretched over the framebuffer by one filtered full-screen triangle;
    // the scene's depth is not needed after it (the UI draws without).
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    // From here the full framebuffer size counts again, not the scene's. The states turned off
    // below may be left over from the last mesh, and could reject or blend the stretched picture.
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    glUseProgram(upscaleProgram_);
    glUniform1i(glGetUniformLocation(upscaleProgram_, "uScene"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Depth writes go back on because a later depth clear would otherwise have no effect.
    glDepthMask(GL_TRUE);
    glViewport(0, 0, width_, height_);
    // Marks the scene as closed: a second EndScene does nothing, and anything drawn from now on
    // has the framebuffer's size.
    scaled_ = false;
    viewWidth_ = width_;
    viewHeight_ = height_;
  }

  // Reading also resets, so the result covers the draws since the previous call. Only DrawMesh
  // adds to it; billboards, sky and overlay are not counted.
  long long TakeTriangleCount() override {
    const long long n = triangles_;
    triangles_ = 0;
    return n;
  }

  // Draws one camera: clear, upload the instance poses, opaque meshes, sky, transparent meshes,
  // additive meshes, billboards. Lists are drawn in the order given, so any sorting has to be done
  // before. May be called several times a frame, each camera on top of the last.
  void DrawView(const CameraView& v) override {
    glViewport(0, 0, viewWidth_, viewHeight_);
    switch (v.clear) {
      case CameraClear::Sky:
        // The sky is drawn after the opaque surfaces, only where they left
        // the depth clear: no pixel is shaded twice.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::SolidColor:
        glClearColor(v.background.r, v.background.g, v.background.b, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::DepthOnly:
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      // Depth stays as well, so surfaces drawn by earlier cameras can still hide those of this
      // one.
      case CameraClear::Nothing:
        break;
    }
    // Our world is left-handed and faces are clockwise seen from the front;
    // the Z flip of the view keeps that clockwise on screen.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    // All poses of the view in one upload.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t bytes = v.instances.size() * sizeof(Mat4);
    if (bytes > instanceBytes_) {
      // Half as much again is reserved, so a slowly growing scene does not raise the size each
      // frame. If a Mat4 takes 64 bytes, 100 poses need 6400 bytes and 9600 are allocated.
      instanceBytes_ = bytes * 3 / 2;
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes_), nullptr, GL_STREAM_DRAW);
    } else {
      // Asking for the same size again lets the driver hand out fresh storage, so the upload does
      // not have to wait for earlier draws that still read the old contents.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes_), nullptr, GL_STREAM_DRAW);  // orphan
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v.instances.data());

    // What every mesh variant takes from the view, given to each when it is
    // first used in this view.
    ++viewSerial_;
    // Borrowed for the length of this call only, and cleared at the end. UseMeshVariant reads the
    // view's uniforms through it.
    view_ = &v;
    // The sky, billboard, overlay and upscale passes bind programs without recording it here, so
    // the remembered program can't be relied on at this point.
    currentProgram_ = 0;
    glActiveTexture(GL_TEXTURE0);

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const MeshDraw& d : v.opaque) DrawMesh(d, v.settings.fog);
    if (v.clear == CameraClear::Sky) {
      DrawSky(v);
      // DrawSky has bound its own program. Without this reset, a transparent mesh using the last
      // opaque variant would skip glUseProgram and draw with the sky shader.
      currentProgram_ = 0;
    }
    glEnable(GL_BLEND);
    // Blended surfaces still test against the opaque depth but do not write their own, so they
    // don't cut out other blended surfaces drawn after them.
    glDepthMask(GL_FALSE);
    for (const MeshDraw& d : v.transparent) DrawMesh(d, v.settings.fog);
    for (const MeshDraw& d : v.additive) DrawMesh(d, v.settings.fog);
    DrawBillboards(v);
    currentProgram_ = 0;
    view_ = nullptr;
    // Restored for the next clear, which would leave the depth buffer untouched with writes off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  // Draws one list over whatever is in the framebuffer, without depth. Commands run in order, so
  // later ones cover earlier ones. Belongs after EndScene, since it uses the full framebuffer size
  // and does not set a viewport.
  void DrawOverlay(const OverlayList& list) override {
    if (list.commands.empty() || list.vertices.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlayProgram_);
    glUniform2f(glGetUniformLocation(overlayProgram_, "uSize"), static_cast<float>(width_),
                static_cast<float>(height_));
    glUniform1i(glGetUniformLocation(overlayProgram_, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    // The two uploads replace the previous list's data. The indices go into overlayIbo_ through
    // the vertex array bound above.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(OverlayVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    for (const OverlayCommand& c : list.commands) {
      // Skips empty commands and those that run past the index list: with 9 indices, a command
      // starting at 6 with 6 indices would end at 12. The sum is made in size_t so that it does
      // not wrap at 32 bits.
      if (c.indexCount == 0 || static_cast<size_t>(c.firstIndex) + c.indexCount > list.indices.size()) continue;
      // An index past the vertices would make the device read outside the buffer.
      bool inRange = true;
      for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount && inRange; ++i)
        inRange = list.indices[i] < list.vertices.size();
      if (!inRange) continue;
      if (c.clip.enabled) {
        glEnable(GL_SCISSOR_TEST);
        // GL rejects a negative width or height and would keep the previous box. Clamped to 0,
        // such a clip hides the command entirely. x and y are passed on as they are, counted from
        // the lower left as GL does.
        glScissor(c.clip.x, c.clip.y, std::max(c.clip.width, 0), std::max(c.clip.height, 0));
      } else {
        // Without this, the clip of an earlier command would also cut this one.
        glDisable(GL_SCISSOR_TEST);
      }
      glBindTexture(GL_TEXTURE_2D, Texture(c.texture));
      // With an index buffer bound, the last argument is a byte offset into it, not a pointer:
      // firstIndex 6 becomes 24.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  // Ids count up from 1 and are not taken from GL, so a new texture does not inherit the id of a
  // destroyed one. 0 is left free, and DrawMesh reads it as no texture.
  TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool linear, bool repeat) override {
    const GLuint tex = MakeTexture(width, height, rgba, linear, repeat);
    const TextureId id = nextTexture_++;
    textures_[id] = tex;
    return id;
  }

  // Unknown ids are ignored. The image is specified anew, so the size may differ from before;
  // filter and wrap settings belong to the texture object and stay.
  void UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) override {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    glBindTexture(GL_TEXTURE_2D, it->second);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // No flag is stored per id, so the texture's own filter tells whether MakeTexture gave it
    // mipmaps. Those have to be rebuilt, or distant surfaces would go on showing the old picture.
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    if (minFilter == GL_LINEAR_MIPMAP_LINEAR) glGenerateMipmap(GL_TEXTURE_2D);
  }

  void DestroyTexture(TextureId id) override {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    glDeleteTextures(1, &it->second);
    textures_.erase(it);
  }

  void Finish() override { glFinish(); }

  size_t DeviceMeshCount() const override {
    size_t n = 0;
    for (const auto& [key, m] : meshes_) n += m.vao != 0 ? 1 : 0;
    return n;
  }
  size_t DeviceTextureCount() const override { return textures_.size() + 1; }  // and the white one

  // Copies from the framebuffer bound for reading, so it has to come after EndScene and the
  // overlay to catch the finished frame. The texture is reallocated only when the size changes.
  void KeepFrame(int width, int height) override {
    if (!keptTexture_ || keptWidth_ != width || keptHeight_ != height) {
      if (!keptTexture_) glGenTextures(1, &keptTexture_);
      glBindTexture(GL_TEXTURE_2D, keptTexture_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      keptWidth_ = width;
      keptHeight_ = height;
    }
    // A copy on the device: cheap, and it survives the swap.
    glBindTexture(GL_TEXTURE_2D, keptTexture_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    hasKept_ = true;
  }

  // Attaches the kept texture to a temporary framebuffer so that ReadPixels can read it like any
  // other. The size reported is that of the kept frame, which may differ from the current one.
  // Without a kept frame the arguments are left untouched.
  bool ReadKeptFrame(int& width, int& height, std::vector<uint8_t>& rgba) override {
    if (!hasKept_) return false;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, keptTexture_, 0);
    const bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                    ReadPixels(keptWidth_, keptHeight_, rgba);
    // The caller's read framebuffer goes back before the temporary one is deleted, on failure too;
    // later reads and copies depend on it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    width = keptWidth_;
    height = keptHeight_;
    return ok;
  }

  // Reads the framebuffer bound for reading, which is how ReadKeptFrame shares it. On a GL error
  // it returns false and leaves rgba as it was.
  bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) override {
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgba.resize(flipped.size());
    // GL delivers rows from the bottom, callers want them from the top. At height 720, output row
    // 0 comes from row 719 and row 719 from row 0.
    for (int y = 0; y < height; ++y)
      std::memcpy(&rgba[static_cast<size_t>(y) * row], &flipped[static_cast<size_t>(height - 1 - y) * row], row);
    return true;
  }

 private:
  // Leaves the new texture bound on the active unit; callers that draw bind their own afterwards.
  GLuint MakeTexture(int width, int height, const uint8_t* rgba, bool linear, bool repeat) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    // Repeating surface textures (roads, walls) seen at a slant shimmer
    // without mipmaps; UI textures are drawn at their size and need none.
    const bool mipmaps = linear && repeat;
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    // Only the minifying filter may name mipmaps. GL refuses such a mode for magnifying, so that
    // one gets the plain filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Clamping stops linear filtering from blending in the opposite edge, which would show as a
    // seam around pictures that are not tiled.
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return tex;
  }

  GLuint Texture(TextureId id) const {
    // Id 0 and destroyed textures end up at the white one, so a stale id in a material or overlay
    // command still draws.
    auto it = textures_.find(id);
    return it == textures_.end() ? whiteTexture_ : it->second;
  }

  // Resetting the whole record sets vao to 0, which makes Upload create everything again if the
  // entry is reused.
  void Free(GLMesh& m) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteVertexArrays(1, &m.vao);
    m = GLMesh{};
  }

  void CollectMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
      // The map's key is then a dangling address. It is used only for lookup and never
      // dereferenced.
      if (it->second.source.expired()) {
        Free(it->second);
        it = meshes_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The mesh's buffers, uploaded or refreshed as needed.
  GLMesh* Upload(const MeshPtr& mesh) {
    // Creates an empty entry the first time a mesh is seen. References into an unordered_map
    // survive rehashing, so the returned pointer holds until the entry is erased, which happens in
    // BeginFrame and not between draws.
    GLMesh& m = meshes_[mesh.get()];
    const bool stale = m.vao && m.source.lock() != mesh;  // the address was reused by another mesh
    if (stale) Free(m);
    // The usual path: nothing is sent while the version matches. Changed mesh data therefore shows
    // up only once Version() differs.
    if (m.vao && m.version == mesh->Version()) return &m;
    if (!m.vao) {
      glGenVertexArrays(1, &m.vao);
      glGenBuffers(1, &m.vbo);
      glGenBuffers(1, &m.ibo);
      // The vertex array must be bound first, because it records the index buffer and the
      // attribute layout set below.
      glBindVertexArray(m.vao);
      glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
      // 48 bytes a vertex: position at 0, normal at 12, colour at 24, texture coordinates at 40.
      // This has to match the order in which the streams are interleaved below.
      const GLsizei stride = 12 * sizeof(float);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(40));
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      // Attributes 4 to 7 take the four quarters of an instance's Mat4. A divisor of 1 advances
      // them once per instance instead of once per vertex. Their pointers are set in DrawMesh,
      // since each batch starts elsewhere in the buffer.
      for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(4 + c);
        glVertexAttribDivisor(4 + c, 1);
      }
      m.source = mesh;
    }
    // Interleave: position, normal, colour, uv; missing streams get neutral values.
    const Mesh& src = *mesh;
    const size_t n = src.positions.size();
    // A stream counts only if it has one entry per position. With 100 positions and 99 normals,
    // all normals are ignored and the up vector is used throughout.
    const bool hasN = src.normals.size() == n, hasC = src.colors.size() == n, hasU = src.uvs.size() == n;
    // Twelve floats per vertex, so 100 vertices fill 1200. The vector is a member so that its
    // memory is reused by the next upload.
    scratch_.resize(n * 12);
    float* out = scratch_.data();
    for (size_t i = 0; i < n; ++i, out += 12) {
      const Vec3& p = src.positions[i];
      const Vec3 nr = hasN ? Vec3(src.normals[i]) : Vec3::Up();
      const Color c = hasC ? Color(src.colors[i]) : Color::White();
      const Vec2 uv = hasU ? src.uvs[i] : Vec2{};
      const float v[12] = {p.x, p.y, p.z, nr.x, nr.y, nr.z, c.r, c.g, c.b, c.a, uv.x, uv.y};
      std::memcpy(out, v, sizeof v);
    }
    // Indices out of range would read past the vertex buffer: drop those triangles.
    indexScratch_.clear();
    // The i + 2 test also drops an unfinished triangle at the end: of 8 indices, the first 6 are
    // used. A mesh without positions loses all its triangles, and DrawMesh then skips it.
    for (size_t i = 0; i + 2 < src.indices.size(); i += 3)
      if (src.indices[i] < n && src.indices[i + 1] < n && src.indices[i + 2] < n)
        indexScratch_.insert(indexScratch_.end(), {src.indices[i], src.indices[i + 1], src.indices[i + 2]});
    const GLenum usage = src.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // Bound before the index buffer, which would otherwise be attached to whichever vertex array
    // was bound last.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexScratch_.size() * sizeof(uint32_t)),
                 indexScratch_.data(), usage);
    // Counted after the filtering, so the draw call does not run past what was uploaded.
    m.indexCount = static_cast<GLsizei>(indexScratch_.size());
    m.version = src.Version();
    ++uploads_;
    return &m;
  }

  // Draws one batch: refresh the buffers, choose the shader variant, set the material, then point
  // the instance attributes at the batch's poses. It sets the states it depends on both ways, so
  // nothing carries over from the previous material. Depth writes and blending on or off are
  // DrawView's choice.
  void DrawMesh(const MeshDraw& d, bool fogOn) {
    GLMesh* m = Upload(d.mesh);
    if (!m || m->indexCount == 0 || d.instanceCount == 0) return;
    const Material& mat = *d.material;
    // Only what the surface needs is compiled into its shader: a software
    // rasteriser runs both sides of every branch for every pixel.
    const bool lit = mat.lit;
    int variant = 0;
    if (lit) variant |= kLit;
    // Point lights matter only to lit surfaces, and a view without any uses the cheaper shader.
    if (lit && view_ && !view_->pointLights.empty()) variant |= kPointLights;
    if (fogOn && mat.castsFog) variant |= kFog;
    if (mat.texture) variant |= kTextured;
    const MeshProgram* prog = UseMeshVariant(variant);
    if (!prog) return;
    glUniform4f(prog->base, mat.baseColor.r, mat.baseColor.g, mat.baseColor.b, mat.baseColor.a);
    glUniform1f(prog->useVC, mat.useVertexColors ? 1.0f : 0.0f);
    SetColor3(prog->emissive, mat.emissive);
    glUniform1f(prog->additive, mat.blend == BlendMode::Additive ? 1.0f : 0.0f);
    glBindTexture(GL_TEXTURE_2D, Texture(mat.texture));
    if (mat.blend == BlendMode::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (mat.doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    if (mat.depthBias != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      // The sign is turned so that a positive bias pulls the surface towards the viewer: a
      // depthBias of 2 gives an offset of -2, which lets a decal win over the surface it lies on.
      glPolygonOffset(-mat.depthBias, -mat.depthBias);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    glBindVertexArray(m->vao);
    // glVertexAttribPointer takes its data from the buffer bound at that moment. Upload may have
    // left the mesh's own vertex buffer bound, so the instance buffer has to be bound here.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The batch's poses start here in the shared buffer. With 64-byte matrices, firstInstance 3
    // gives 192, and the four attributes read from 192, 208, 224 and 240.
    const uintptr_t base = static_cast<uintptr_t>(d.firstInstance) * sizeof(Mat4);
    for (int c = 0; c < 4; ++c)
      glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(base + c * 16));
    glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(d.instanceCount));
    // Three indices make a triangle: 36 indices drawn for 10 instances add 12 * 10 = 120.
    triangles_ += static_cast<long long>(m->indexCount / 3) * d.instanceCount;
  }

  // The mesh program for a variant, compiled on first use; null (logged once)
  // if it cannot be.
  const MeshProgram* MeshVariant(int variant, std::string& why) {
    MeshProgram& m = meshPrograms_[static_cast<size_t>(variant)];
    // A failed variant returns null at once without touching why; only the first attempt fills it
    // in.
    if (m.id || m.failed) return m.id ? &m : nullptr;
    // GLSL wants the version directive ahead of any other code, so the defines are joined on after
    // it and before the shader source.
    std::string defines = "#version 330 core\n";
    if (variant & kLit) defines += "#define LIT 1\n";
    if (variant & kPointLights) defines += "#define POINT_LIGHTS 1\n";
    if (variant & kFog) defines += "#define FOG 1\n";
    if (variant & kTextured) defines += "#define TEXTURED 1\n";
    const std::string vs = defines + kMeshVertex, fs = defines + kMeshFragment;
    m.id = Link(vs.c_str(), fs.c_str(), "mesh", why);
    if (!m.id) {
      m.failed = true;
      return nullptr;
    }
    // Looked up once, as the locations stay fixed after linking. Uniforms the variant leaves out
    // give -1.
    auto u = [&](const char* n) { return glGetUniformLocation(m.id, n); };
    m.viewProj = u("uViewProj");
    m.base = u("uBase");
    m.useVC = u("uUseVertexColor");
    m.emissive = u("uEmissive");
    m.tex = u("uTexture");
    m.sunDir = u("uSunDir");
    m.sunColor = u("uSunColor");
    m.ambient = u("uAmbient");
    m.fogColor = u("uFogColor");
    m.fogRange = u("uFogRange");
    m.camPos = u("uCameraPos");
    m.additive = u("uAdditive");
    m.lightCount = u("uLightCount");
    m.lightPos = u("uLightPos");
    m.lightColor = u("uLightColor");
    m.lightRange = u("uLightRange");
    return &m;
  }

  // Binds a variant and gives it the view's uniforms if it has not had them yet.
  const MeshProgram* UseMeshVariant(int variant) {
    MeshProgram& m = meshPrograms_[static_cast<size_t>(variant)];
    if (!m.id) {
      std::string why;
      if (!MeshVariant(variant, why)) {
        // why is filled only by the first failing attempt, so the logged flag also keeps later
        // calls from printing an empty reason.
        if (!m.logged) Log::Error("renderer: " + why + "; those surfaces are not drawn");
        m.logged = true;
        return nullptr;
      }
    }
    // Consecutive batches with the same variant skip the bind. This holds only as long as code
    // that binds another program resets currentProgram_.
    if (currentProgram_ != m.id) {
      glUseProgram(m.id);
      currentProgram_ = m.id;
    }
    // Uniform values stay with their program, so coming back to a variant within the same view
    // needs only the bind above. The serial is raised before a view's first draw, so a new
    // program's 0 never matches.
    if (m.viewSerial == viewSerial_ || !view_) return &m;
    m.viewSerial = viewSerial_;
    const CameraView& v = *view_;
    const RenderSettings& s = v.settings;
    glUniformMatrix4fv(m.viewProj, 1, GL_FALSE, v.viewProjection.m);
    const Vec3 sun = s.sunDirection.Normalized();
    glUniform3f(m.sunDir, sun.x, sun.y, sun.z);
    SetColor3(m.sunColor, s.sunColor, s.sunIntensity);
    SetColor3(m.ambient, s.ambient);
    SetColor3(m.fogColor, s.fogColor);
    // Keeps the end of the fog beyond its start: settings of 50 and 50 are sent as 50 and 50.01,
    // so the range does not collapse to nothing.
    glUniform2f(m.fogRange, s.fogStart, std::max(s.fogEnd, s.fogStart + 0.01f));
    glUniform3f(m.camPos, v.position.x, v.position.y, v.position.z);
    glUniform1i(m.tex, 0);
    if (variant & kPointLights) {
      // Lights beyond kMaxPointLights are left out in list order, so the view should name the most
      // important ones first.
      const int lights = std::min(static_cast<int>(v.pointLights.size()), kMaxPointLights);
      // Flat arrays as glUniform3fv expects them: light 2 fills elements 6, 7 and 8 of lp and lc,
      // and element 2 of lr.
      float lp[kMaxPointLights * 3] = {}, lc[kMaxPointLights * 3] = {}, lr[kMaxPointLights] = {};
      for (int i = 0; i < lights; ++i) {
        const PointLightData& l = v.pointLights[static_cast<size_t>(i)];
        lp[i * 3] = l.position.x, lp[i * 3 + 1] = l.position.y, lp[i * 3 + 2] = l.position.z;
        lc[i * 3] = l.color.r, lc[i * 3 + 1] = l.color.g, lc[i * 3 + 2] = l.color.b;
        // A range of zero or less is raised to 0.001, so the shader is not given a zero range.
        lr[i] = std::max(l.range, 1e-3f);
      }
      glUniform1i(m.lightCount, lights);
      glUniform3fv(m.lightPos, lights, lp);
      glUniform3fv(m.lightColor, lights, lc);
      glUniform1fv(m.lightRange, lights, lr);
    }
    return &m;
  }

  // Deletes what exists and zeroes names and size, so calling it twice does no harm and BeginScene
  // sees that it has to rebuild.
  void FreeSceneTarget() {
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (sceneColor_) glDeleteTextures(1, &sceneColor_);
    if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
    sceneFbo_ = sceneColor_ = sceneDepth_ = 0;
    sceneWidth_ = sceneHeight_ = 0;
  }

  void DrawSky(const CameraView& v) {
    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets a fragment at the cleared depth of 1.0 pass, which a plain less-than test
    // would reject.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(glGetUniformLocation(skyProgram_, "uInvViewProj"), 1, GL_FALSE, v.inverseViewProjection.m);
    glUniform3f(glGetUniformLocation(skyProgram_, "uCameraPos"), v.position.x, v.position.y, v.position.z);
    // Passes only red, green and blue; the alpha of the sky colours has no effect.
    auto c4 = [&](const char* n, const Color& c) { glUniform3f(glGetUniformLocation(skyProgram_, n), c.r, c.g, c.b); };
    c4("uZenith", v.sky.zenith);
    c4("uHorizon", v.sky.horizon);
    c4("uGround", v.sky.ground);
    // The three corners come from the vertex shader alone, as no attributes are enabled here.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
  }

  // Relies on DrawView having turned blending on and depth writes off. Culling is turned off, so
  // the winding of the quads does not matter.
  void DrawBillboards(const CameraView& v) {
    if (v.billboardDraws.empty()) return;
    glDisable(GL_CULL_FACE);
    glUseProgram(billboardProgram_);
    glUniformMatrix4fv(glGetUniformLocation(billboardProgram_, "uViewProj"), 1, GL_FALSE, v.viewProjection.m);
    glUniform1i(glGetUniformLocation(billboardProgram_, "uTexture"), 0);
    glBindVertexArray(billboardVao_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
    // All billboards of the view go up in one piece, and each draw then takes its range by
    // firstVertex and vertexCount, in list order.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.billboards.size() * sizeof(BillboardVertex)),
                 v.billboards.data(), GL_STREAM_DRAW);
    for (const BillboardDraw& d : v.billboardDraws) {
      if (d.blend == BlendMode::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glBindTexture(GL_TEXTURE_2D, Texture(d.texture));
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.firstVertex), static_cast<GLsizei>(d.vertexCount));
    }
  }

  bool live_ = false;
  std::string renderer_;
  std::array<MeshProgram, kMeshVariants> meshPrograms_;
  // The mesh program known to be bound, or 0 when another pass may have bound its own.
  GLuint currentProgram_ = 0;
  const CameraView* view_ = nullptr;  // the view being drawn
  uint64_t viewSerial_ = 0;
  GLuint billboardProgram_ = 0, skyProgram_ = 0, overlayProgram_ = 0, upscaleProgram_ = 0;
  GLuint instanceVbo_ = 0, emptyVao_ = 0, billboardVao_ = 0, billboardVbo_ = 0;
  GLuint overlayVao_ = 0, overlayVbo_ = 0, overlayIbo_ = 0;
  GLuint whiteTexture_ = 0;
  GLuint keptTexture_ = 0;
  int keptWidth_ = 0, keptHeight_ = 0;
  bool hasKept_ = false;
  // The buffer's capacity, not the bytes in use. It grows and is not reduced again.
  size_t instanceBytes_ = 0;
  int width_ = 1, height_ = 1;
  // The 3D scene's target when it is drawn smaller than the framebuffer.
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  // The framebuffer that was bound when BeginScene switched away; EndScene draws the stretched
  // scene into it.
  GLuint frameFbo_ = 0;
  int sceneWidth_ = 0, sceneHeight_ = 0;
  int viewWidth_ = 1, viewHeight_ = 1;  // what views are drawn at this frame
  bool scaled_ = false;
  long long triangles_ = 0;
  uint64_t uploads_ = 0;
  // Keyed by address, which a later mesh may reuse; Upload compares the entry's source to notice
  // that.
  std::unordered_map<const Mesh*, GLMesh> meshes_;
  std::unordered_map<TextureId, GLuint> textures_;
  TextureId nextTexture_ = 1;
  std::vector<float> scratch_;
  std::vector<uint32_t> indexScratch_;
};

}  // namespace

// Needs the target context current on this thread. On failure it returns null, frees the
// half-started backend and, if why is given, stores the reason there.
std::unique_ptr<RenderBackend> MakeGLRenderBackend(std::string* why) {
  auto backend = std::make_unique<GLBackend>();
  std::string reason;
  if (!backend->Start(reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  return backend;
}

}  // namespace engine
