// AppOptions: what the command line asked of this run of siren-rider. The
// parser (AppOptionsParser.h) fills it and checks every value; the program
// reads it at start-up. Options that are not given keep these defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace app {

struct AppOptions {
  bool help = false;
  // No window, null backends, the virtual clock.
  bool headless = false;
  // Stop after this many frames / this many seconds (game clock when virtual,
  // wall clock otherwise); whichever comes first.
  std::optional<long> frames;
  std::optional<double> seconds;
  // The virtual clock's step. Given without --headless, a windowed run uses
  // the virtual clock too (deterministic, paced to the target frame rate).
  std::optional<double> frameTime;
  std::string dataDir;  // "" = the user's data folder
  std::optional<uint64_t> seed;
  std::string scene = "Main";
  std::string screenshot;           // a file to write a screenshot to, "" = none
  std::optional<int> graphicsTier;  // 0..3
  // The 3D scene's share of the window's size (0.5..1); 0 = automatic.
  // Unset: automatic in a window, full size offscreen.
  std::optional<float> renderScale;
  std::string audioCapture;         // a .wav file that receives the mixed output, "" = none
  bool soundCheck = false;
  std::optional<int> map;  // 0 or 1
  bool validateMaps = false;
  // Device tilt for the desktop's accelerometer reading, in degrees (-90..90).
  std::optional<float> tiltDegrees;
  // Scripted runs: enter free ride on a map (0 or 1) or one mission (mode and
  // mission index, both from 0) after start-up, without the control selection.
  std::optional<int> freeRide;
  std::optional<std::pair<int, int>> mission;
  std::string inputScript;  // a timed input file, "" = none
  std::string stateJson;    // where the state report goes when the run ends, "" = nowhere
  // The bike rides itself (taken up by the autopilot; recorded for now).
  bool autoplay = false;

  static constexpr double kDefaultFrameTime = 1.0 / 60.0;
  bool UsesVirtualClock() const { return headless || frameTime.has_value(); }
  double VirtualFrameTime() const { return frameTime.value_or(kDefaultFrameTime); }
};

}  // namespace app
