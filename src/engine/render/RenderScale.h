// RenderScale: how much of the framebuffer's resolution the 3D scene is drawn
// at. The scene goes to a smaller target and is scaled up to fill the
// screen; the UI is drawn after, at full resolution, so text stays sharp.
// On a software rasteriser nearly all of a frame is shading pixels, so a
// scene at 0.7 of each side costs about half.
//
// RenderScaleGovernor chooses the scale when it is left automatic: it starts
// where the device class suggests and steps down while frames keep coming
// slower than the frame rate aimed at. It judges by the median of a window
// of frames and steps only after two slow windows in a row, so slow frames
// that are not the drawing's fault (a level loading, a burst of spawns)
// move nothing; it never steps back up on its own, as paced frames cannot
// show how much time is to spare and a scale that swings is worse to look at
// than one a little low.
#pragma once

#include <string>
#include <vector>

namespace engine {

inline constexpr float kMinRenderScale = 0.5f;
inline constexpr float kMaxRenderScale = 1.0f;
inline constexpr float kRenderScaleStep = 0.125f;

// A requested scale brought into range; 0 or less means automatic and is
// returned as it is.
float ClampRenderScale(float scale);

// The scene's size in pixels for a framebuffer and a scale (at least 1x1).
void ScaledSceneSize(int width, int height, float scale, int& sceneWidth, int& sceneHeight);

// True for renderers that rasterise on the CPU (Mesa's llvmpipe and softpipe,
// SwiftShader), by their GL renderer string.
bool IsSoftwareRenderer(const std::string& renderer);

// Where the automatic scale starts for a renderer (the GL renderer string):
// software rasterisers shade every pixel on the CPU and start low; GPUs start
// at full resolution.
float StartingRenderScale(const std::string& renderer);

class RenderScaleGovernor {
 public:
  static constexpr int kWindow = 90;  // frames judged together (1.5 s at 60)
  // Slower than this share of the aimed-at period is "too slow".
  static constexpr double kSlowFactor = 1.15;
  static constexpr int kSlowWindows = 2;  // in a row, for each step

  void Reset(float scale);
  float Scale() const { return scale_; }
  // One frame's wall time (from the start of one to the start of the next)
  // and the frame rate aimed at; returns true when the scale changed.
  bool Frame(double seconds, int targetFps);

 private:
  float scale_ = kMaxRenderScale;
  std::vector<double> window_;
  int slowWindows_ = 0;
};

}  // namespace engine
