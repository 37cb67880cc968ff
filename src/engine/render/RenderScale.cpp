/*
 * Works out the size the 3D scene is drawn at and lowers the automatic scale when frames run slow.
 * The governor gathers frame times until its window is full, compares their median with the target
 * period, and steps down after enough slow windows in a row. Reset must be called to start it from
 * another scale.
 */
#include "engine/render/RenderScale.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

float ClampRenderScale(float scale) {
  if (!(scale > 0.0f)) return 0.0f;  // automatic (and NaN)
  return std::clamp(scale, kMinRenderScale, kMaxRenderScale);
}

void ScaledSceneSize(int width, int height, float scale, int& sceneWidth, int& sceneHeight) {
  // A scale of 0 or less, or NaN, gives full size here; 1280x720 at 0.75 gives 960x540.
  const float s = std::clamp(scale > 0.0f ? scale : kMaxRenderScale, kMinRenderScale, kMaxRenderScale);
  sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * s)));
  sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * s)));
}

bool IsSoftwareRenderer(const std::string& renderer) {
  std::string s = renderer;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
    if (s.find(software) != std::string::npos) return true;
  return false;
}

float StartingRenderScale(const std::string& renderer) {
  return IsSoftwareRenderer(renderer) ? 0.75f : kMaxRenderScale;
}

void RenderScaleGovernor::Reset(float scale) {
  scale_ = std::clamp(scale, kMinRenderScale, kMaxRenderScale);
  window_.clear();
  slowWindows_ = 0;
}

bool RenderScaleGovernor::Frame(double seconds, int targetFps) {
  if (!(seconds > 0.0)) return false;
  window_.push_back(seconds);
  if (static_cast<int>(window_.size()) < kWindow) return false;
  std::vector<double> sorted = window_;
  window_.clear();
  std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
  const double median = sorted[kWindow / 2];
  const double period = 1.0 / (targetFps > 0 ? targetFps : 60);
  // At 60 frames a second a median above about 19.2 ms (16.7 x 1.15) is slow; a window at or under
  // that starts the count again.
  slowWindows_ = median > period * kSlowFactor ? slowWindows_ + 1 : 0;
  if (slowWindows_ < kSlowWindows || scale_ <= kMinRenderScale) return false;
  slowWindows_ = 0;
  scale_ = std::max(kMinRenderScale, scale_ - kRenderScaleStep);
  return true;
}

}  // namespace engine
