/*
 * Holds the default button layout for each input column, changes it for the player and turns it
 * into text for the preference store and the help screen. A button map starts from
 * DefaultButtonMap; Load then lays the saved differences over it, Rebind edits one slot and Save
 * writes the differences back. Parse and Rebind share the same tests for reserved keys, keys a
 * column accepts and keys already held by another button. The functions keep no state beyond fixed
 * name tables: the caller owns the map and passes it in.
 */
#include "controls/ControlBindings.h"

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Gamepad.h"
#include "engine/platform/PreferenceStore.h"

namespace {

using engine::GamepadButton;
using engine::KeyCode;
using Column = ControlBindings::Column;
using Type = InputManager::InputType;

// Serialize writes this line and Parse demands exactly the same text, so changing it makes stored
// bindings unreadable and the player gets the defaults.
constexpr const char* kVersionLine = "bindings 1";
constexpr int kColumnCount = static_cast<int>(Column::Count);

KeyCode Pad(GamepadButton b) { return engine::JoystickKey(-1, static_cast<int>(b)); }

// Depends on the order of the key codes: the joystick keys have to fill the range from
// JoystickButton0 up to, but not including, Last.
bool IsPadKey(KeyCode k) { return k >= KeyCode::JoystickButton0 && k < KeyCode::Last; }

bool IsMouseKey(KeyCode k) { return k == KeyCode::Mouse0 || k == KeyCode::Mouse1 || k == KeyCode::Mouse2; }

bool IsReserved(KeyCode k) { return ControlBindings::IsReservedKey(k); }

// One logical button: the pad layout shared by every family, plus the
// keyboard's keys (the keyboard column, and the Default column for
// keyboards that report themselves as a joystick).
struct Row {
  // The button's identity in lookups and in the saved text. Parse rejects a text that names an
  // unknown button, so renaming one discards the whole saved set that mentions it.
  const char* ref;
  Type padType;
  // One list for all pad families; DefaultButtonMap copies it into each of their columns.
  std::vector<KeyCode> pad;
  std::vector<std::string> padAxes;
  Type keyboardType;
  // The order matters: HelpText shows the first key as the main one and the second as the
  // alternative.
  std::vector<KeyCode> keyboard;
  std::vector<std::string> keyboardAxes;
};

// Type and lists belong together: a Key row is read through its keys, an Axis row through its axis
// names. The keyboard may differ from the pad, as with left_trigger, an axis on the pad and a key
// without any binding on the keyboard.
std::vector<Row> Rows() {
  const Type K = Type::Key, A = Type::Axis;
  return {
      {"right_trigger", A, {}, {"Joystick RightTrigger"}, A, {}, {"Vertical"}},
      {"left_trigger", A, {}, {"Joystick LeftTrigger"}, K, {}, {}},
      {"btn_bottom", K, {Pad(GamepadButton::South)}, {}, K, {}, {}},
      {"btn_left", K, {Pad(GamepadButton::West)}, {}, K, {}, {}},
      {"btn_top", K, {Pad(GamepadButton::North)}, {}, K, {KeyCode::C}, {}},
      {"btn_right", K, {Pad(GamepadButton::East)}, {}, K, {KeyCode::Q}, {}},
      {"dpad_up", K, {Pad(GamepadButton::DpadUp)}, {}, K, {KeyCode::W, KeyCode::UpArrow}, {}},
      {"dpad_down", K, {Pad(GamepadButton::DpadDown)}, {}, K, {KeyCode::S, KeyCode::DownArrow}, {}},
      {"dpad_left", K, {Pad(GamepadButton::DpadLeft)}, {}, K, {KeyCode::A, KeyCode::LeftArrow}, {}},
      {"dpad_right", K, {Pad(GamepadButton::DpadRight)}, {}, K, {KeyCode::D, KeyCode::RightArrow}, {}},
      {"left_analog_horizontal", A, {}, {"Joystick LeftX"}, A, {}, {"Horizontal"}},
      {"left_analog_vertical", A, {}, {"Joystick LeftY"}, A, {}, {"Lean"}},
      {"left_bumper", K, {Pad(GamepadButton::LeftShoulder)}, {}, K, {KeyCode::LeftShift, KeyCode::RightShift}, {}},
      {"right_bumper", K, {Pad(GamepadButton::RightShoulder)}, {}, K, {KeyCode::Space}, {}},
      {"btn_start", K, {Pad(GamepadButton::Start)}, {}, K, {KeyCode::Return}, {}},
      {"btn_select", K, {Pad(GamepadButton::Back)}, {}, K, {}, {}},
  };
}

// The first list comes in by value, so the row it was copied from stays as it is.
std::vector<KeyCode> Join(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The pointer leads into the vector itself, so it is good for editing but ends with the next
// insertion. Returns null for an unknown name.
ButtonMapping* Find(std::vector<ButtonMapping>& map, const std::string& ref) {
  for (ButtonMapping& m : map)
    if (m.RefName == ref) return &m;
  return nullptr;
}

// A separator at the end adds no empty part, so "btn_right Keyboard " gives two parts, while two
// separators in a row do give an empty one. Empty text gives an empty list.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// How a button is read in a column: a DS3 pad reads its input type from the Sony column.
Type TypeIn(const ButtonMapping& m, Column column) {
  return m.InputTypeOf(column == Column::Sony_DS3 ? Column::Sony : column);
}

// The button holding `key` in `column`, other than (button, slot); "" if none.
std::string Holder(const std::vector<ButtonMapping>& map, Column column, KeyCode key, const std::string& button,
                   int slot) {
  for (const ButtonMapping& m : map) {
    // Keys listed for a button that is read as an axis in this column do not count as held.
    if (TypeIn(m, column) != Type::Key) continue;
    const std::vector<KeyCode>& keys = m.KeysOf(column);
    // Just the one given slot is left out. The same key in another slot of the same button is
    // still found and returns that button's own name, which Rebind tells apart from a real
    // conflict.
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key && !(m.RefName == button && static_cast<int>(i) == slot)) return m.RefName;
  }
  return "";
}

}  // namespace

// Builds a fresh map on each call, so the caller can change it freely and Serialize can compare
// against an untouched one.
std::vector<ButtonMapping> ControlBindings::DefaultButtonMap() {
  std::vector<ButtonMapping> map;
  for (const Row& r : Rows()) {
    ButtonMapping m;
    m.RefName = r.ref;
    m.KeyboardInputType = r.keyboardType;
    m.KeyboardKeyName = r.keyboard;
    m.KeyboardAxisName = r.keyboardAxes;
    for (Column c : {Column::Xbox, Column::Sony, Column::Sony_DS3, Column::Amazon, Column::Default}) {
      m.InputTypeOf(c) = r.padType;
      m.KeysOf(c) = r.pad;
      m.AxesOf(c) = r.padAxes;
    }
    // A keyboard seen as a joystick reads the Default column.
    m.DefaultKeyName = Join(r.pad, r.keyboard);
    map.push_back(std::move(m));
  }
  // A TV remote confirms with its centre key.
  Find(map, "btn_bottom")->AmazonKeyName.push_back(KeyCode::Select);
  return map;
}

// Several rows may carry one name: the keys and the left stick both feed "Horizontal", so code
// that asks for the axis need not know the device.
std::vector<engine::AxisBinding> ControlBindings::AxisTable() {
  using engine::AxisBinding;
  using engine::GamepadAxis;
  constexpr float kAtOnce = std::numeric_limits<float>::infinity();
  // "Horizontal" and "Vertical" keep the arrows and WASD for code that reads
  // the raw axes (the car kit). They rise smoothly but drop to 0 the moment
  // the key is let go: the keyboard column adds them to its d-pad keys, and
  // a value that ebbed away frame by frame would read as new menu moves.
  std::vector<AxisBinding> table = {
      AxisBinding::Keys("Horizontal", {KeyCode::LeftArrow, KeyCode::A}, {KeyCode::RightArrow, KeyCode::D}, kAtOnce),
      AxisBinding::Joystick("Horizontal", GamepadAxis::LeftX),
      AxisBinding::Keys("Vertical", {KeyCode::DownArrow, KeyCode::S}, {KeyCode::UpArrow, KeyCode::W}, kAtOnce),
      AxisBinding::Joystick("Vertical", GamepadAxis::LeftY, /*invert=*/true),
      AxisBinding::Keys("Lean", {KeyCode::Z}, {KeyCode::X}, kAtOnce, kAtOnce),
      // Written only by the on-screen controls; rows without keys read 0.
      AxisBinding::Keys("Vertical_TouchInput", {}, {}),
      AxisBinding::Keys("Horizontal_TouchInput", {}, {}),
      AxisBinding::Keys("Lean_TouchInput", {}, {}),
      AxisBinding::Keys("Acceleration", {}, {}),
  };
  for (AxisBinding& b : engine::GamepadAxisBindings()) table.push_back(std::move(b));
  return table;
}

// ---- the player's bindings ----

std::string ControlBindings::Serialize(const std::vector<ButtonMapping>& map) {
  // Columns equal to the defaults are left out, so an untouched map saves as the version line
  // alone. A default changed later therefore still reaches players who did not rebind that column.
  std::vector<ButtonMapping> defaults = DefaultButtonMap();
  std::string out = std::string(kVersionLine) + "\n";
  for (const ButtonMapping& m : map) {
    const ButtonMapping* d = Find(defaults, m.RefName);
    for (int c = 0; c < kColumnCount; ++c) {
      const Column column = static_cast<Column>(c);
      if (d && d->KeysOf(column) == m.KeysOf(column)) continue;
      // The space after the column is written even without keys. A column the player has emptied
      // thus becomes a line of two parts, which Parse reads as no keys.
      out += m.RefName + " " + InputManager::ColumnName(column) + " ";
      const std::vector<KeyCode>& keys = m.KeysOf(column);
      // Uses the engine's key names, which KeyFromName can read back, and not the display names.
      for (size_t i = 0; i < keys.size(); ++i) out += (i ? "," : "") + engine::KeyName(keys[i]);
      out += "\n";
    }
  }
  return out;
}

// Expects a map that already holds the defaults, as the text carries differences only. The work is
// done on a copy, so a failure at any line leaves the caller's map unchanged.
bool ControlBindings::Parse(const std::string& text, std::vector<ButtonMapping>& map, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::vector<std::string> lines = Split(text, '\n');
  if (lines.empty() || lines[0] != kVersionLine) return fail("the first line is not \"" + std::string(kVersionLine) + "\"");
  std::vector<ButtonMapping> result = map;
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.empty()) continue;
    const std::vector<std::string> parts = Split(line, ' ');
    if (parts.size() < 2 || parts.size() > 3) return fail("line " + std::to_string(n + 1) + " is not \"button column keys\"");
    ButtonMapping* m = Find(result, parts[0]);
    if (!m) return fail("no button \"" + parts[0] + "\"");
    Column column;
    if (!ColumnFromName(parts[1], column)) return fail("no column \"" + parts[1] + "\"");
    std::vector<KeyCode> keys;
    if (parts.size() == 3)
      for (const std::string& name : Split(parts[2], ',')) {
        KeyCode key;
        // The same limits as in Rebind, so edited text cannot bind Escape or put a pad key in the
        // keyboard column.
        if (!KeyFromName(name, key) || IsReserved(key) || !AcceptsKey(column, key))
          return fail("\"" + name + "\" cannot be bound in the " + parts[1] + " column");
        // The check after the loop would miss this one's meaning: it names two buttons, while here
        // the key is repeated within one.
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return fail(name + " is listed twice");
        keys.push_back(key);
      }
    // Replaces the column's keys rather than adding to them. If a button and column appear twice,
    // the later line counts.
    m->KeysOf(column) = keys;
  }
  // Two buttons of one column on one key would press both.
  for (int c = 0; c < kColumnCount; ++c) {
    // Checked after all lines are in, because a key may move between buttons. If btn_top takes Q
    // and btn_right takes C, the map holds Q twice until the second line is read.
    const Column column = static_cast<Column>(c);
    for (const ButtonMapping& m : result) {
      const std::vector<KeyCode>& keys = m.KeysOf(column);
      for (size_t i = 0; i < keys.size(); ++i) {
        // The key's own slot is left out, or each key would be in conflict with itself.
        const std::string other = Holder(result, column, keys[i], m.RefName, static_cast<int>(i));
        if (!other.empty() && TypeIn(m, column) == Type::Key)
          return fail(engine::KeyName(keys[i]) + " is bound to both " + m.RefName + " and " + other);
      }
    }
  }
  map = std::move(result);
  return true;
}

void ControlBindings::Load(engine::World& world, std::vector<ButtonMapping>& map) {
  const engine::PreferenceStore* store = world.GetSystem<engine::PreferenceStore>();
  // Nothing saved is the normal first start; the map then keeps what the caller put in.
  if (!store || !store->HasKey(kPreferenceKey)) return;
  std::string why;
  // The defaults in the message are the caller's map, which a failed Parse does not touch.
  if (!Parse(store->GetString(kPreferenceKey), map, &why))
    engine::Log::Warning("Control bindings: the saved bindings are damaged (" + why + "); using the defaults");
}

// Returns false both without a store and after a failed write; the second is also logged. The map
// in memory stays in use either way.
bool ControlBindings::Save(engine::World& world, const std::vector<ButtonMapping>& map) {
  engine::PreferenceStore* store = world.GetSystem<engine::PreferenceStore>();
  if (!store) return false;
  if (engine::StoreResult r = store->SetString(kPreferenceKey, Serialize(map)); !r) {
    engine::Log::Error("Control bindings: could not be saved: " + r.error);
    return false;
  }
  return true;
}

bool ControlBindings::IsReservedKey(KeyCode k) {
  return k == KeyCode::None || k == KeyCode::Escape || k == KeyCode::H || k == KeyCode::F11 || IsMouseKey(k);
}

// The keyboard column takes everything except pad keys and the pad families take pad keys alone.
// Reserved keys are a separate test, which callers have to make too.
bool ControlBindings::AcceptsKey(Column column, KeyCode key) {
  if (column == Column::Keyboard) return !IsPadKey(key);
  if (column == Column::Default) return true;  // pads and keyboards seen as pads
  return IsPadKey(key);
}

// All the refusals come before the first change, so a false result leaves the map as it was. The
// text is meant for the player in both cases.
ControlBindings::Result ControlBindings::Rebind(std::vector<ButtonMapping>& map, const std::string& button,
                                                Column column, int slot, KeyCode key) {
  ButtonMapping* m = Find(map, button);
  // An unknown button and one read as an axis are refused alike, since a key placed on an axis
  // button would not be read.
  if (!m || TypeIn(*m, column) != Type::Key)
    return {false, ActionName(button) + " cannot be rebound here"};
  if (IsReserved(key)) return {false, DisplayName(key) + " is reserved and cannot be bound"};
  if (!AcceptsKey(column, key))
    return {false, DisplayName(key) + " cannot be used for the " + std::string(InputManager::ColumnName(column)) +
                       " controls"};
  const std::string holder = Holder(map, column, key, button, slot);
  // A key held by another button is refused rather than taken away, so that button does not lose
  // its key unnoticed.
  if (!holder.empty() && holder != button)
    return {false, DisplayName(key) + " is already used for " + ActionName(holder)};
  std::vector<KeyCode>& keys = m->KeysOf(column);
  // A key moved from one place of the same button to the other swaps them.
  keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
  // A slot past the end means append: with one key C, slot 7 becomes 1 and the new key is added
  // after C. A negative slot becomes 0. The list thus has no holes.
  slot = std::clamp(slot, 0, static_cast<int>(keys.size()));
  if (slot < static_cast<int>(keys.size()))
    keys[slot] = key;
  else
    keys.push_back(key);
  return {true, ActionName(button) + ": " + DisplayName(key)};
}

// Keeps the map's order. The triggers and sticks drop out of the pad columns because they are axes
// there, while left_trigger does appear for the keyboard.
std::vector<std::string> ControlBindings::RebindableButtons(const std::vector<ButtonMapping>& map, Column column) {
  std::vector<std::string> out;
  for (const ButtonMapping& m : map)
    if (TypeIn(m, column) == Type::Key) out.push_back(m.RefName);
  return out;
}

// ---- texts ----

std::string ControlBindings::DisplayName(KeyCode key) {
  static const std::map<KeyCode, std::string> names = {
      {KeyCode::LeftShift, "Left Shift"},     {KeyCode::RightShift, "Right Shift"},
      {KeyCode::LeftControl, "Left Ctrl"},    {KeyCode::RightControl, "Right Ctrl"},
      {KeyCode::LeftAlt, "Left Alt"},         {KeyCode::RightAlt, "Right Alt"},
      {KeyCode::UpArrow, "Up"},               {KeyCode::DownArrow, "Down"},
      {KeyCode::LeftArrow, "Left"},           {KeyCode::RightArrow, "Right"},
      {KeyCode::Return, "Enter"},             {KeyCode::KeypadEnter, "Keypad Enter"},
      {KeyCode::PageUp, "Page Up"},           {KeyCode::PageDown, "Page Down"},
  };
  if (auto it = names.find(key); it != names.end()) return it->second;
  // Indexed by the pad button's number, so the order must follow GamepadButton and there must be a
  // name for each of the kGamepadButtonCount buttons.
  static const char* const pad[] = {"Pad A",    "Pad B",     "Pad X",        "Pad Y",         "Pad Back",
                                    "Pad Home", "Pad Start", "Left Stick",   "Right Stick",   "Left Bumper",
                                    "Right Bumper", "D-pad Up", "D-pad Down", "D-pad Left", "D-pad Right",
                                    "Pad Misc"};
  const int k = static_cast<int>(key);
  const int any = k - static_cast<int>(KeyCode::JoystickButton0);
  // Covers the first block of joystick keys. Codes outside it go on to the tests below.
  if (any >= 0 && any < engine::kGamepadButtonCount) return pad[any];
  // Turns the key code straight into a character, which relies on the digit keys having the codes
  // of '0' to '9', so Alpha7 shows as "7".
  if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9) return std::string(1, static_cast<char>(k));
  return engine::KeyName(key);
}

std::string ControlBindings::ActionName(const std::string& button) {
  static const std::map<std::string, std::string> names = {
      {"right_trigger", "Accelerate (trigger)"}, {"left_trigger", "Brake (trigger)"},
      {"btn_bottom", "Accelerate / Confirm"},     {"btn_left", "Brake"},
      {"btn_top", "Camera angle"},                {"btn_right", "Siren"},
      {"dpad_up", "Accelerate / Up"},             {"dpad_down", "Brake / Down"},
      {"dpad_left", "Steer left"},                {"dpad_right", "Steer right"},
      {"left_analog_horizontal", "Steer (stick)"}, {"left_analog_vertical", "Lean (stick)"},
      {"left_bumper", "Handbrake"},               {"right_bumper", "Boost"},
      {"btn_start", "Confirm"},                   {"btn_select", "Back screen"},
  };
  auto it = names.find(button);
  // An unknown button shows its internal name, so a message still says which one is meant.
  return it != names.end() ? it->second : button;
}

bool ControlBindings::KeyFromName(const std::string& name, KeyCode& key) {
  // Built once, on the first call, by asking for each key's name. If two codes share a name the
  // lower one wins, so reading such a name back gives the first key. Starting at 1 leaves out code
  // 0, and empty or "?" names are skipped because they identify no key.
  static const std::map<std::string, KeyCode> byName = [] {
    std::map<std::string, KeyCode> m;
    for (int k = 1; k < engine::kKeyCodeCount; ++k) {
      const std::string n = engine::KeyName(static_cast<KeyCode>(k));
      if (!n.empty() && n != "?" && !m.count(n)) m[n] = static_cast<KeyCode>(k);
    }
    return m;
  }();
  auto it = byName.find(name);
  // The output is written on success alone; on false the caller's variable keeps its value.
  if (it == byName.end()) return false;
  key = it->second;
  return true;
}

bool ControlBindings::ColumnFromName(const std::string& name, Column& column) {
  // Compares with the names Serialize writes, letter case included, so the two directions cannot
  // drift apart.
  for (int c = 0; c < kColumnCount; ++c)
    if (name == InputManager::ColumnName(static_cast<Column>(c))) {
      column = static_cast<Column>(c);
      return true;
    }
  return false;
}

std::string ControlBindings::HelpText(const std::vector<ButtonMapping>& map, Column column) {
  auto keysOf = [&](const char* ref) {
    // Pad keys are filtered out below. In the Default column, where btn_top holds a pad button and
    // C, the help therefore shows C.
    std::vector<KeyCode> keys;
    for (const ButtonMapping& m : map)
      if (m.RefName == ref)
        for (KeyCode k : m.KeysOf(column))
          if (!IsPadKey(k)) keys.push_back(k);
    return keys;
  };
  auto mark = [](const std::string& text) { return "[FFFF00]" + text + "[-]"; };
  auto first = [&](const char* ref) {
    const std::vector<KeyCode> keys = keysOf(ref);
    // A question mark keeps the sentence whole when the player has left the action without a key.
    return keys.empty() ? std::string("?") : DisplayName(keys[0]);
  };
  // The four drive directions: their first keys, then their second ones.
  const char* const drive[] = {"dpad_up", "dpad_left", "dpad_down", "dpad_right"};
  std::string primary, secondary;
  std::vector<KeyCode> seconds;
  for (const char* ref : drive) {
    primary += (primary.empty() ? "" : ",") + mark(first(ref));
    const std::vector<KeyCode> keys = keysOf(ref);
    // A direction without a second key adds nothing, so the count tells later whether all four
    // have one.
    if (keys.size() > 1) seconds.push_back(keys[1]);
  }
  const std::vector<KeyCode> arrows = {KeyCode::UpArrow, KeyCode::LeftArrow, KeyCode::DownArrow, KeyCode::RightArrow};
  // The order has to match the drive list: up, left, down, right. The default keys pass this test
  // and get the short wording.
  if (seconds == arrows) {
    secondary = " or " + mark("arrow keys");
  } else if (seconds.size() == 4) {
    // Reached when all four directions have a second key. With fewer, the alternative is left out,
    // since a shorter list would not show which direction is missing.
    std::string list;
    for (KeyCode k : seconds) list += (list.empty() ? "" : ",") + mark(DisplayName(k));
    secondary = " or " + list;
  }
  const std::vector<KeyCode> handbrake = keysOf("left_bumper");
  std::string brake;
  // Matches just the default pair in this order; any other choice is spelled out key by key, such
  // as "Right Shift or Left Shift".
  if (handbrake == std::vector<KeyCode>{KeyCode::LeftShift, KeyCode::RightShift}) {
    brake = mark("Shift");
  } else {
    for (KeyCode k : handbrake) brake += (brake.empty() ? "" : " or ") + mark(DisplayName(k));
    if (brake.empty()) brake = mark("?");
  }
  // With the default keyboard map this names W, A, S and D "or arrow keys" for driving, then Q and
  // C, then Shift. Siren and camera show their first key even if more are bound.
  return primary + secondary + " to accelerate and turn\n" + mark(first("btn_right")) + " and " +
         mark(first("btn_top")) + " to switch sirens and camera angles\n " + brake + " for handbrake";
}
