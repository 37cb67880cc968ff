/*
 * Turns command-line strings into an AppOptions through one table that maps each option name to a
 * bool to set or to a function that checks and stores a value. The table's entries refer into the
 * AppOptions given to MakeTable, so that object must outlive the table. ParseAppOptions walks the
 * arguments once from left to right and stops at the first error; a rule that involves two options
 * is checked after the walk. AppOptionNames reads its names from the same table, so the list
 * cannot drift from what the parser accepts.
 */
#include "app/AppOptionsParser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace app {

namespace {

// True only when the whole text is one number that fits T. std::from_chars skips no spaces and
// reports overflow in ec, and ptr == end refuses trailing characters: "10x" stores 10 in out but
// returns false, so callers parse into a local and copy it only on success. A minus sign is read
// for signed types only, so "-1" fails for a uint64_t.
template <class T>
bool ParseWhole(const std::string& text, T& out) {
  if (text.empty() || text[0] == '+') return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool ParseReal(const std::string& text, double& out) {
  if (text.empty() || text[0] == '+') return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool EndsWithWav(const std::string& s) {
  // Five characters is the least that leaves a name before the extension: "a.WAV" passes, ".wav"
  // alone does not.
  if (s.size() < 5) return false;
  std::string tail = s.substr(s.size() - 4);
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes, hence the cast to unsigned char first.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wav";
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

using Setter = std::function<std::string(const std::string&)>;

// The one table of options: what the parser accepts and what the usage
// test checks the --help text against.
struct OptionTable {
  std::map<std::string, bool*> flags;     // options without a value
  std::map<std::string, Setter> valued;  // each checks its value and returns "" or what is wrong
};

// Builds the table around the caller's object: flags hold pointers to its members and the lambdas
// hold a reference to it. Each setter writes its member only after the value has passed its check,
// so a refused value leaves the option as it was.
OptionTable MakeTable(AppOptions& o) {
  OptionTable table;
  table.flags = {
      {"--help", &o.help},
      {"--headless", &o.headless},
      {"--sound-check", &o.soundCheck},
      {"--validate-maps", &o.validateMaps},
      {"--autoplay", &o.autoplay},
  };
  table.valued = {
      {"--frames",
       [&](const std::string& v) -> std::string {
         long n = 0;
         if (!ParseWhole(v, n) || n < 1) return "--frames needs a whole number of at least 1, not " + Quote(v);
         o.frames = n;
         return "";
       }},
      {"--seconds",
       [&](const std::string& v) -> std::string {
         double s = 0;
         if (!ParseReal(v, s) || s <= 0.0 || s > 1e7)
           return "--seconds needs a number of seconds above 0, not " + Quote(v);
         o.seconds = s;
         return "";
       }},
      {"--frame-time",
       [&](const std::string& v) -> std::string {
         double s = 0;
         if (!ParseReal(v, s) || s <= 0.0 || s > 1.0)
           return "--frame-time needs seconds above 0 and at most 1, not " + Quote(v);
         o.frameTime = s;
         return "";
       }},
      {"--data-dir",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--data-dir needs a folder";
         o.dataDir = v;
         return "";
       }},
      {"--seed",
       [&](const std::string& v) -> std::string {
         uint64_t s = 0;
         if (!ParseWhole(v, s)) return "--seed needs a whole number from 0 to 18446744073709551615, not " + Quote(v);
         o.seed = s;
         return "";
       }},
      {"--scene",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--scene needs a scene name";
         o.scene = v;
         return "";
       }},
      {"--screenshot",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--screenshot needs a file name";
         o.screenshot = v;
         return "";
       }},
      {"--graphics-tier",
       [&](const std::string& v) -> std::string {
         int t = 0;
         if (!ParseWhole(v, t) || t < 0 || t > 3) return "--graphics-tier needs 0, 1, 2 or 3, not " + Quote(v);
         o.graphicsTier = t;
         return "";
       }},
      {"--render-scale",
       [&](const std::string& v) -> std::string {
         double r = 0;
         if (v == "auto") {
           // 0 stands for automatic and cannot be confused with a typed share, since a numeric "0"
           // fails the range check below.
           o.renderScale = 0.0f;
           return "";
         }
         if (!ParseReal(v, r) || r < 0.5 || r > 1.0)
           return "--render-scale needs auto or a share from 0.5 to 1, not " + Quote(v);
         o.renderScale = static_cast<float>(r);
         return "";
       }},
      {"--audio-capture",
       [&](const std::string& v) -> std::string {
         if (!EndsWithWav(v)) return "--audio-capture needs a .wav file name, not " + Quote(v);
         o.audioCapture = v;
         return "";
       }},
      {"--map",
       [&](const std::string& v) -> std::string {
         int m = 0;
         if (!ParseWhole(v, m) || m < 0 || m > 1) return "--map needs 0 or 1, not " + Quote(v);
         o.map = m;
         return "";
       }},
      {"--tilt",
       [&](const std::string& v) -> std::string {
         double d = 0;
         if (!ParseReal(v, d) || d < -90.0 || d > 90.0) return "--tilt needs degrees from -90 to 90, not " + Quote(v);
         o.tiltDegrees = static_cast<float>(d);
         return "";
       }},
      {"--free-ride",
       [&](const std::string& v) -> std::string {
         int m = 0;
         if (!ParseWhole(v, m) || m < 0 || m > 1) return "--free-ride needs map 0 or 1, not " + Quote(v);
         o.freeRide = m;
         return "";
       }},
      {"--mission",
       [&](const std::string& v) -> std::string {
         const size_t dot = v.find('.');
         int mode = 0, mission = 0;
         // The test for a missing dot must come first: with npos, both substr calls would return
         // the whole text and "5" would read as mission 5.5. The split is at the first dot, so
         // "1.4" gives mode 1 and mission 4, while "1.4.2" leaves "4.2", which is no whole number.
         // Upper limits are checked in App::StartScriptedRun, once the catalogue exists.
         if (dot == std::string::npos || !ParseWhole(v.substr(0, dot), mode) || !ParseWhole(v.substr(dot + 1), mission) ||
             mode < 0 || mission < 0)
           return "--mission needs MODE.MISSION, two whole numbers from 0 (1.4 is the fifth mission of mode 1), not " +
                  Quote(v);
         o.mission = std::make_pair(mode, mission);
         return "";
       }},
      {"--input-script",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--input-script needs a file name";
         o.inputScript = v;
         return "";
       }},
      {"--state-json",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--state-json needs a file name";
         o.stateJson = v;
         return "";
       }},
  };
  return table;
}

}  // namespace

// When an option is repeated, the last value wins. On an error the options read so far stay set in
// the result, so callers must look at ok() before using them.
AppOptionsParse ParseAppOptions(const std::vector<std::string>& args) {
  AppOptionsParse result;
  const OptionTable table = MakeTable(result.options);
  const auto& flags = table.flags;
  const auto& valued = table.valued;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first "=" only, so a value may contain more of them: "--data-dir=a=b" gives
      // the folder "a=b".
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    if (auto f = flags.find(name); f != flags.end()) {
      // Tests whether there was an "=", not whether text followed it, so "--headless=" is refused
      // too.
      if (inlineValue) {
        result.error = name + " takes no value";
        return result;
      }
      *f->second = true;
      continue;
    }
    auto v = valued.find(name);
    if (v == valued.end()) {
      result.error = arg.rfind("-", 0) == 0 ? "unknown option " + name + " (see --help)"
                                            : "unexpected argument " + Quote(arg) + " (see --help)";
      return result;
    }
    std::string value;
    // A following argument counts as the value unless it starts with "--". A single dash is let
    // through so that "--tilt -30" works; a value that itself starts with "--" has to be given
    // after "=".
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
      value = args[++i];
    } else {
      result.error = name + " needs a value";
      return result;
    }
    if (std::string why = v->second(value); !why.empty()) {
      result.error = why;
      return result;
    }
  }
  // Checked after the loop so that the order of the two options makes no difference.
  if (result.options.freeRide && result.options.mission) result.error = "--free-ride and --mission cannot be used together";
  return result;
}

AppOptionsParse ParseAppOptions(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Starts at 1 to skip the program name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseAppOptions(args);
}

// Flags come first, then the options with values, each group in the sorted order of its std::map.
// No setter is called, so the AppOptions here only gives the table something to refer to.
std::vector<std::string> AppOptionNames() {
  AppOptions unused;
  const OptionTable table = MakeTable(unused);
  std::vector<std::string> names;
  for (const auto& [name, flag] : table.flags) names.push_back(name);
  for (const auto& [name, setter] : table.valued) names.push_back(name);
  return names;
}

// Written by hand, not built from the table: an option added to MakeTable needs its line here as
// well, and the 1/60 repeats AppOptions::kDefaultFrameTime.
std::string AppUsage() {
  return "Usage: siren-rider [options]\n"
         "\n"
         "  --headless            run with no window and no devices, on the virtual clock\n"
         "  --frames N            stop after N frames\n"
         "  --seconds S           stop after S seconds (game time when the clock is virtual)\n"
         "  --frame-time S        step the virtual clock by S seconds a frame (default 1/60)\n"
         "  --data-dir DIR        keep saved data in DIR (default $XDG_DATA_HOME/siren-rider)\n"
         "  --seed N              seed the random source, for a repeatable run\n"
         "  --scene NAME          build this scene instead of \"Main\"\n"
         "  --screenshot FILE     write a screenshot to FILE\n"
         "  --graphics-tier N     graphics detail, 0 (lowest) to 3\n"
         "  --render-scale S      draw the 3D scene at S (0.5 to 1) of the window's size, or auto\n"
         "  --audio-capture FILE  write the mixed sound to FILE (.wav)\n"
         "  --sound-check         play the sound check\n"
         "  --map N               start on map 0 or 1\n"
         "  --validate-maps       check both maps' data and exit\n"
         "  --tilt DEGREES        tilt the desktop's accelerometer reading (-90 to 90)\n"
         "  --free-ride MAP       after start-up, ride freely on map 0 or 1\n"
         "  --mission MODE.MISSION  after start-up, play that mission (both from 0)\n"
         "  --input-script FILE   play the timed input in FILE (see the README)\n"
         "  --state-json FILE     write the game's state to FILE when the run ends\n"
         "  --autoplay            the bike rides itself\n"
         "  --help                show this text\n";
}

}  // namespace app
