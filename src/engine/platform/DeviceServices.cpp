/*
 * Passes the game's small requests on to the device: toasts go to the log and the subscribed
 * handlers, pulses to the input system, links to SDL, a quit to the world. A link must first pass
 * a check of its form and a search for xdg-open on PATH, and a refusal is logged. With no input
 * system a pulse is only counted as requested, and with no window the screen's size and density
 * come from the headless values.
 */
#include "engine/platform/DeviceServices.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"

namespace engine {

DeviceServices::DeviceServices(World& world, InputSystem* input, Window* window)
    : world_(world), input_(input), window_(window) {}

void DeviceServices::ShowToast(const std::string& text) {
  lastToast_ = text;
  Log::Info("Toast: " + text);
  // Copy first: a handler may unsubscribe itself.
  std::vector<ToastHandler> handlers;
  // Ids only grow and the map is sorted by them, so handlers run in the order they subscribed. One
  // that is unsubscribed by an earlier handler still gets this toast from the copy.
  for (const auto& [id, h] : toastHandlers_) handlers.push_back(h);
  for (const ToastHandler& h : handlers) h(text);
}

int DeviceServices::SubscribeToasts(ToastHandler handler) {
  const int id = nextToastHandler_++;
  toastHandlers_[id] = std::move(handler);
  return id;
}

void DeviceServices::UnsubscribeToasts(int id) { toastHandlers_.erase(id); }

void DeviceServices::HapticPulse() {
  ++pulsesRequested_;
  if (input_ && input_->Rumble(kPulseStrength, kPulseMilliseconds)) ++pulsesDelivered_;
}

bool DeviceServices::IsOpenableUrl(const std::string& url) {
  auto startsWith = [&](const char* prefix) { return url.rfind(prefix, 0) == 0; };
  const bool web = startsWith("https://") || startsWith("http://");
  const bool mail = startsWith("mailto:");
  if (!web && !mail) return false;
  const size_t rest = web ? url.find("://") + 3 : 7;
  if (url.size() <= rest || url.size() > 2048) return false;
  // No spaces or control characters: the link goes to another program whole.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

std::string DeviceServices::FindUrlOpener() {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string dirs = path;
  size_t start = 0;
  // For "/usr/bin:/bin" (size 13) the entries end at 8 and 13; start then becomes 14 and the loop
  // stops.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/xdg-open";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

bool DeviceServices::OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log::Error("Cannot open \"" + url + "\": only http, https and mailto links are opened");
    return false;
  }
  // SDL reports success even when no opener exists, so look for it first.
  if (FindUrlOpener().empty()) {
    Log::Error("Cannot open " + url + ": xdg-open is not installed");
    return false;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Error("Cannot open " + url + ": " + SDL_GetError());
    return false;
  }
  Log::Info("Opened " + url);
  return true;
}

PixelSize DeviceServices::ScreenSize() const { return window_ ? window_->DrawableSize() : headlessSize_; }

float DeviceServices::ScreenDpi() const { return window_ ? window_->Dpi() : headlessDpi_; }

void DeviceServices::SetHeadlessScreen(PixelSize size, float dpi) {
  headlessSize_ = size;
  // Zero or a negative density falls back to 96, so ScreenDensity stays above zero.
  headlessDpi_ = dpi > 0.0f ? dpi : 96.0f;
}

void DeviceServices::Quit() {
  Log::Info("Quit requested");
  world_.RequestQuit();
}

}  // namespace engine
