// The backend of headless runs: accepts everything, draws nothing.
#include <unordered_set>

#include "engine/render/RenderBackend.h"

namespace engine {
namespace {

// Tracks textures only as a set of live ids, so creation and destruction can still be counted
// without a device.
class NullRenderBackend final : public RenderBackend {
 public:
  const char* Kind() const override { return "null"; }
  std::string RendererString() const override { return "null"; }
  void BeginFrame(int, int) override {}
  void DrawView(const CameraView&) override {}
  void DrawOverlay(const OverlayList&) override {}
  TextureId CreateTexture(int, int, const uint8_t*, bool, bool) override {
    // Ids are not reused: create, destroy, create gives 1, then 2.
    live_.insert(next_);
    return next_++;
  }
  void UpdateTexture(TextureId, int, int, const uint8_t*) override {}
  // Erasing an unknown id does nothing, so a repeated destroy leaves the count right.
  void DestroyTexture(TextureId id) override { live_.erase(id); }
  size_t DeviceTextureCount() const override { return live_.size(); }
  bool ReadPixels(int, int, std::vector<uint8_t>& rgba) override {
    // Leaves no old pixels behind the false result.
    rgba.clear();
    return false;
  }

 private:
  // Starts at 1 because texture 0 means plain white in overlay commands.
  TextureId next_ = 1;
  std::unordered_set<TextureId> live_;
};

}  // namespace

std::unique_ptr<RenderBackend> MakeNullRenderBackend() { return std::make_unique<NullRenderBackend>(); }

}  // namespace engine
