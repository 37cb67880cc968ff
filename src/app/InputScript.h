// InputScript: timed input for a scripted run (--input-script FILE). One
// event a line, "TIME VERB ARGS", TIME in seconds of unscaled time since the
// run started; "#" starts a comment, blank lines are skipped:
//
//   0.5  key Return tap          key NAME down|up|tap   (engine key names: Return, Escape, A, UpArrow ...)
//   1    hold W 2.5              hold NAME SECONDS
//   2    button StartGameMap2    button TYPE            (the first active button with that action)
//   3    touch 100 -200 down     touch X Y down|up      (UI units, origin at the centre, y up)
//   4    pad 0 South down        pad SLOT BUTTON down|up (South/East/West/North or A/B/X/Y, Back, Start, DpadUp ...)
//   5    axis Horizontal 0.5     axis NAME VALUE
//   20   quit
//
// Parsing is strict and bounded: the whole script is read before the run
// starts and a bad line is refused with its line number and what is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Gamepad.h"
#include "engine/input/KeyCode.h"
#include "game/ButtonHandler.h"

namespace app {

struct InputScriptEvent {
  enum class Verb { KeyDown, KeyUp, KeyTap, Hold, Button, TouchDown, TouchUp, PadDown, PadUp, Axis, Quit };
  double time = 0.0;
  Verb verb = Verb::Quit;
  int line = 0;
  engine::KeyCode key = engine::KeyCode::None;
  double seconds = 0.0;  // Hold
  ButtonHandler::ButtonType button = ButtonHandler::ButtonType::GoMainMenu;
  float x = 0.0f, y = 0.0f;  // Touch, UI units
  int slot = 0;              // Pad
  engine::GamepadButton padButton = engine::GamepadButton::South;
  std::string axis;  // Axis
  float value = 0.0f;
};

struct InputScriptParse {
  std::vector<InputScriptEvent> events;  // in time order (stable for equal times)
  std::string error;                     // "" when the script is good
  bool ok() const { return error.empty(); }
};

// The longest script accepted (lines and bytes), so a wrong file cannot eat memory.
inline constexpr size_t kInputScriptMaxLines = 100000;
inline constexpr size_t kInputScriptMaxBytes = 8u << 20;

// Parses script text; errors read "line N: what is wrong".
InputScriptParse ParseInputScript(std::string_view text);
// Reads and parses a file; errors read "FILE: line N: what is wrong" (or why it cannot be read).
InputScriptParse LoadInputScript(const std::string& path);

// Name lookups shared with the state report and tests.
std::optional<engine::KeyCode> KeyFromName(std::string_view name);
std::optional<engine::GamepadButton> PadButtonFromName(std::string_view name);
std::optional<ButtonHandler::ButtonType> ButtonTypeFromName(std::string_view name);

}  // namespace app
