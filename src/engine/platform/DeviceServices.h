// DeviceServices: the small services the game asks of the device, reached with
// world.GetSystem<DeviceServices>(). All are fire-and-forget:
//  - a toast (a short message): logged now, and passed to every subscriber
//    (the UI draws it);
//  - a short haptic pulse: a rumble on the first connected controller, nothing
//    when there is none;
//  - opening a link (http, https or mailto) in the user's browser or mail
//    client; a missing opener is logged, never silently ignored;
//  - the screen's size in pixels and its density;
//  - quitting.
// Without a window (headless runs) the screen is a configurable 1280x720 at 96 dpi.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/EngineSystem.h"
#include "engine/platform/Window.h"

namespace engine {

class InputSystem;

class DeviceServices : public EngineSystem {
 public:
  // `input` and `window` may be null.
  DeviceServices(World& world, InputSystem* input, Window* window);

  // ---- toast ----
  void ShowToast(const std::string& text);
  using ToastHandler = std::function<void(const std::string&)>;
  int SubscribeToasts(ToastHandler handler);
  void UnsubscribeToasts(int id);
  const std::string& LastToast() const { return lastToast_; }

  // ---- haptics ----
  static constexpr int kPulseMilliseconds = 40;
  static constexpr float kPulseStrength = 0.5f;
  void HapticPulse();
  long HapticPulsesRequested() const { return pulsesRequested_; }
  long HapticPulsesDelivered() const { return pulsesDelivered_; }

  // ---- links ----
  // True when the link was handed to the opener. An unsupported or malformed
  // link, or no opener installed, logs one line and returns false.
  bool OpenUrl(const std::string& url);
  static bool IsOpenableUrl(const std::string& url);
  // The opener program's path found on PATH, or "" when there is none.
  static std::string FindUrlOpener();

  // ---- screen ----
  PixelSize ScreenSize() const;
  float ScreenDpi() const;
  // Density as phones define it: 1 at 160 dpi.
  float ScreenDensity() const { return ScreenDpi() / 160.0f; }
  void SetHeadlessScreen(PixelSize size, float dpi);

  // ---- the program ----
  void Quit();

 private:
  World& world_;
  InputSystem* input_;
  Window* window_;
  std::map<int, ToastHandler> toastHandlers_;
  int nextToastHandler_ = 1;
  std::string lastToast_;
  long pulsesRequested_ = 0;
  long pulsesDelivered_ = 0;
  PixelSize headlessSize_{1280, 720};
  float headlessDpi_ = 96.0f;
};

}  // namespace engine
