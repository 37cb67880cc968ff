// libFuzzer target: an input script (--input-script) through the reader.
// Whatever it accepts must be in time order with every field in range; what
// it refuses must say so in one line that names the line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const app::InputScriptParse p = app::ParseInputScript(text);
  if (!p.ok()) {
    if (p.error.find('\n') != std::string::npos || !p.events.empty()) std::abort();
    return 0;
  }
  double last = 0.0;
  for (const app::InputScriptEvent& e : p.events) {
    if (!std::isfinite(e.time) || e.time < last || e.line < 1) std::abort();
    if (e.slot < 0 || e.slot >= engine::kJoystickKeySlots || std::abs(e.value) > 1.0f) std::abort();
    if (e.verb == app::InputScriptEvent::Verb::Hold && !(e.seconds > 0.0)) std::abort();
    last = e.time;
  }
  return 0;
}
