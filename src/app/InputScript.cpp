/*
 * Turns the text of an input script into events sorted by time, or into an error that says what is
 * wrong. LoadInputScript reads the file and hands its bytes to ParseInputScript, which cuts them
 * into lines and words, checks numbers strictly and resolves key, pad and button names through the
 * lookup functions. The first bad line ends the parse and drops the events gathered so far, so a
 * caller must test ok() before using the result.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace app {

namespace {

constexpr double kMaxTime = 1e7;  // seconds; longer than any run

// The pieces are views into the given line, so they last only as long as the script text does. A
// carriage return counts as a separator, so lines ending in \r\n parse like those ending in \n.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    // Trailing blanks leave i and j both at the end of the line; without this test an empty word
    // would be added and upset the argument counts.
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

bool Number(std::string_view text, double& out) {
  if (text.empty() || text[0] == '+') return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
  // The whole word must be used up: "1.5s" stops at the s and is refused. from_chars also reads
  // "inf" and "nan"; the finite test is needed because a nan would slip through the callers' range
  // checks, where each comparison with it is false.
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

bool Whole(std::string_view text, int& out) {
  if (text.empty() || text[0] == '+') return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Printable and short, for error lines about what the script said.
std::string Shown(std::string_view word) {
  std::string s;
  // Control characters become question marks so the error stays on one line; the cast keeps bytes
  // above 127 from counting as negative and being replaced too.
  for (char c : word.substr(0, 40)) s += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
  if (word.size() > 40) s += "...";
  return "\"" + s + "\"";
}

// Inverts engine::KeyName once, on the first call, so scripts use the engine's own key names. Code
// 0 is left out, as are codes whose name is empty, "None", or starts with "Key" or a digit; a
// script cannot name those.
const std::map<std::string, engine::KeyCode, std::less<>>& KeyTable() {
  static const auto table = [] {
    std::map<std::string, engine::KeyCode, std::less<>> t;
    for (int k = 1; k < engine::kKeyCodeCount; ++k) {
      const auto code = static_cast<engine::KeyCode>(k);
      const std::string name = engine::KeyName(code);
      if (name.empty() || name == "None" || name.rfind("Key", 0) == 0 || std::isdigit(static_cast<unsigned char>(name[0])))
        continue;
      // emplace keeps the entry already there, so when two codes share a name the lower code wins.
      t.emplace(name, code);
    }
    return t;
  }();
  return table;
}

}  // namespace

// Case matters: the name must match exactly. std::less<> lets the map compare a string_view
// directly, without building a string for the lookup.
std::optional<engine::KeyCode> KeyFromName(std::string_view name) {
  const auto& table = KeyTable();
  if (auto it = table.find(name); it != table.end()) return it->second;
  return std::nullopt;
}

std::optional<engine::GamepadButton> PadButtonFromName(std::string_view name) {
  using B = engine::GamepadButton;
  static const std::map<std::string, B, std::less<>> table = {
      {"South", B::South},         {"A", B::South},
      {"East", B::East},           {"B", B::East},
      {"West", B::West},           {"X", B::West},
      {"North", B::North},         {"Y", B::North},
      {"Back", B::Back},           {"Guide", B::Guide},
      {"Start", B::Start},         {"LeftStick", B::LeftStick},
      {"RightStick", B::RightStick}, {"LeftShoulder", B::LeftShoulder},
      {"RightShoulder", B::RightShoulder}, {"DpadUp", B::DpadUp},
      {"DpadDown", B::DpadDown},   {"DpadLeft", B::DpadLeft},
      {"DpadRight", B::DpadRight}, {"Misc", B::Misc}};
  if (auto it = table.find(name); it != table.end()) return it->second;
  return std::nullopt;
}

std::optional<ButtonHandler::ButtonType> ButtonTypeFromName(std::string_view name) {
  for (int i = 0; i < ButtonHandler::kButtonTypeCount; ++i) {
    const auto t = static_cast<ButtonHandler::ButtonType>(i);
    if (name == ButtonHandler::ButtonTypeName(t)) return t;
  }
  return std::nullopt;
}

InputScriptParse ParseInputScript(std::string_view text) {
  using Verb = InputScriptEvent::Verb;
  InputScriptParse result;
  if (text.size() > kInputScriptMaxBytes) {
    result.error = "longer than " + std::to_string(kInputScriptMaxBytes) + " bytes";
    return result;
  }
  int lineNo = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (static_cast<size_t>(lineNo) > kInputScriptMaxLines) {
      result.error = "more than " + std::to_string(kInputScriptMaxLines) + " lines";
      return result;
    }
    // The comment is cut off before the line is split, so a # inside a word counts too: "1 key A#x
    // tap" becomes "1 key A" and fails the argument count.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) {
      if (end == text.size()) break;
      continue;
    }
    auto fail = [&](const std::string& why) {
      result.error = "line " + std::to_string(lineNo) + ": " + why;
      result.events.clear();
      return result;
    };
    InputScriptEvent e;
    e.line = lineNo;
    if (!Number(w[0], e.time) || e.time < 0 || e.time > kMaxTime)
      return fail("the time must be seconds from 0, not " + Shown(w[0]));
    if (w.size() < 2) return fail("a verb must follow the time");
    const std::string_view verb = w[1];
    // n counts the words after time and verb: "0.5 key Return tap" has 4 words, so n is 2. Extra
    // words are refused like missing ones. Unlike fail, this only records the error; the caller
    // clears the events and returns.
    auto needs = [&](size_t n, const char* form) -> bool {
      if (w.size() == n + 2) return true;
      result.error = "line " + std::to_string(lineNo) + ": " + std::string(verb) + " takes " + form;
      return false;
    };
    // Sets e.verb from the word. Touch and pad pass allowTap as false, so the verb they give for
    // tap is never used.
    auto upDown = [&](std::string_view word, bool allowTap, Verb down, Verb up, Verb tap) -> bool {
      if (word == "down") e.verb = down;
      else if (word == "up") e.verb = up;
      else if (allowTap && word == "tap") e.verb = tap;
      else {
        result.error = "line " + std::to_string(lineNo) + ": expected " + (allowTap ? "down, up or tap" : "down or up") +
                       ", not " + Shown(word);
        return false;
      }
      return true;
    };
    if (verb == "key") {
      if (!needs(2, "a key name and down, up or tap")) return result.events.clear(), result;
      const auto key = KeyFromName(w[2]);
      if (!key) return fail("no key named " + Shown(w[2]));
      e.key = *key;
      if (!upDown(w[3], true, Verb::KeyDown, Verb::KeyUp, Verb::KeyTap)) return result.events.clear(), result;
    } else if (verb == "hold") {
      if (!needs(2, "a key name and seconds")) return result.events.clear(), result;
      const auto key = KeyFromName(w[2]);
      if (!key) return fail("no key named " + Shown(w[2]));
      e.key = *key;
      e.verb = Verb::Hold;
      if (!Number(w[3], e.seconds) || e.seconds <= 0 || e.seconds > kMaxTime)
        return fail("hold needs seconds above 0, not " + Shown(w[3]));
    } else if (verb == "button") {
      if (!needs(1, "a button action name")) return result.events.clear(), result;
      const auto type = ButtonTypeFromName(w[2]);
      if (!type) return fail("no button action named " + Shown(w[2]));
      e.verb = Verb::Button;
      e.button = *type;
    } else if (verb == "touch") {
      if (!needs(3, "X, Y and down or up")) return result.events.clear(), result;
      double x = 0, y = 0;
      if (!Number(w[2], x) || std::abs(x) > 1e5) return fail("touch needs a number for X, not " + Shown(w[2]));
      if (!Number(w[3], y) || std::abs(y) > 1e5) return fail("touch needs a number for Y, not " + Shown(w[3]));
      e.x = static_cast<float>(x);
      e.y = static_cast<float>(y);
      if (!upDown(w[4], false, Verb::TouchDown, Verb::TouchUp, Verb::TouchUp)) return result.events.clear(), result;
    } else if (verb == "pad") {
      if (!needs(3, "a slot, a button and down or up")) return result.events.clear(), result;
      if (!Whole(w[2], e.slot) || e.slot < 0 || e.slot >= engine::kJoystickKeySlots)
        return fail("pad needs a slot from 0 to " + std::to_string(engine::kJoystickKeySlots - 1) + ", not " + Shown(w[2]));
      const auto button = PadButtonFromName(w[3]);
      if (!button) return fail("no pad button named " + Shown(w[3]));
      e.padButton = *button;
      if (!upDown(w[4], false, Verb::PadDown, Verb::PadUp, Verb::PadUp)) return result.events.clear(), result;
    } else if (verb == "axis") {
      if (!needs(2, "an axis name and a value")) return result.events.clear(), result;
      double v = 0;
      if (!Number(w[3], v) || v < -1.0 || v > 1.0) return fail("axis needs a value from -1 to 1, not " + Shown(w[3]));
      e.verb = Verb::Axis;
      e.axis = std::string(w[2].substr(0, 64));
      e.value = static_cast<float>(v);
    } else if (verb == "quit") {
      if (!needs(0, "nothing after it")) return result.events.clear(), result;
      e.verb = Verb::Quit;
    } else {
      return fail("unknown verb " + Shown(verb) + " (key, hold, button, touch, pad, axis, quit)");
    }
    result.events.push_back(std::move(e));
    if (end == text.size()) break;
  }
  // Lines may come in any order, but InputScriptPlayer only walks forward, so the list must be
  // sorted by time. Stability keeps events of equal time in script order: a key's down and up both
  // at 2 must not swap.
  std::stable_sort(result.events.begin(), result.events.end(),
                   [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.time < b.time; });
  return result;
}

InputScriptParse LoadInputScript(const std::string& path) {
  InputScriptParse result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = path + ": cannot be read";
    return result;
  }
  std::string text;
  // Asks for one byte more than the limit, 8388609 in all. A bigger file fills the buffer and
  // ParseInputScript then refuses it by length, with no need to read the rest.
  text.resize(kInputScriptMaxBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  // A file shorter than the buffer sets the end and fail flags on a normal read, so only bad()
  // tells of a real read error.
  if (in.bad()) {
    result.error = path + ": cannot be read";
    return result;
  }
  result = ParseInputScript(text);
  if (!result.ok()) result.error = path + ": " + result.error;
  return result;
}

}  // namespace app
