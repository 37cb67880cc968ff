// ControlBindings: the game's default logical button table (every column of
// the input manager's ButtonMap), the engine axes it reads, and the player's
// own bindings on top of it.
//
// The player may rebind the keys and pad buttons of every logical button read
// by keys, column by column. The changes are kept as text in the preference
// store under "ControlBindings": one line per changed key list,
// "<button> <column> <key>,<key>", after a version line. A value that does not
// parse (unknown button, column or key, two buttons on one key) is ignored as
// a whole: the defaults stay, one line is logged, and the stored text is left
// as it was until the player saves new bindings.
#pragma once

#include <string>
#include <vector>

#include "controls/InputManager.h"
#include "engine/input/AxisBinding.h"
#include "engine/input/KeyCode.h"

namespace engine {
class World;
}

class ControlBindings {
 public:
  using Column = InputManager::ButtonMapColumn;
  static constexpr const char* kPreferenceKey = "ControlBindings";

  // The table as the game ships it. Pads of every family are read through
  // the standard layout of the engine's controller database; the Default
  // column also lists keyboard keys, for keyboards that report themselves
  // as a joystick.
  static std::vector<ButtonMapping> DefaultButtonMap();
  // The engine axes the table names: "Horizontal" and "Vertical" (arrows,
  // WASD and the left stick; the touch joystick adds its values to them),
  // "Lean" on Z/X, the touch axes (written only by on-screen controls) and
  // every pad axis.
  static std::vector<engine::AxisBinding> AxisTable();

  // ---- the player's bindings ----
  // Applies the stored bindings to `map` (which holds the defaults).
  static void Load(engine::World& world, std::vector<ButtonMapping>& map);
  // Stores what differs from the defaults; false (logged) when the store failed.
  static bool Save(engine::World& world, const std::vector<ButtonMapping>& map);
  static std::string Serialize(const std::vector<ButtonMapping>& map);
  // False, with the reason, when the text is damaged; `map` is then unchanged.
  static bool Parse(const std::string& text, std::vector<ButtonMapping>& map, std::string* error);

  struct Result {
    bool ok = false;
    std::string message;  // shown to the player
  };
  // Puts `key` into place `slot` (0 = first key, 1 = second) of the button's
  // key list in `column`. Refused with a message when the key is reserved,
  // does not belong to the column (a pad button for the keyboard), or is
  // already bound to another button of that column.
  static Result Rebind(std::vector<ButtonMapping>& map, const std::string& button, Column column, int slot,
                       engine::KeyCode key);
  // The buttons that can be rebound in a column: those read by keys there.
  static std::vector<std::string> RebindableButtons(const std::vector<ButtonMapping>& map, Column column);
  static bool AcceptsKey(Column column, engine::KeyCode key);
  // Keys that keep their meaning whatever the bindings (the back key, the
  // help popup, full screen, the mouse that clicks the page): never bound.
  static bool IsReservedKey(engine::KeyCode key);

  // ---- texts ----
  // The keyboard help body for the keys of `column` (Keyboard or Default).
  static std::string HelpText(const std::vector<ButtonMapping>& map, Column column);
  // A key as the player reads it: "W", "Left Shift", "Pad A".
  static std::string DisplayName(engine::KeyCode key);
  // What the player knows a logical button as: "Accelerate", "Handbrake".
  static std::string ActionName(const std::string& button);
  static bool KeyFromName(const std::string& name, engine::KeyCode& key);
  static bool ColumnFromName(const std::string& name, Column& column);
};
