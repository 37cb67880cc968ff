// The crash soak's game side: the real game, headless, on a data folder,
// saving as often as a player could make it (level restarts, bike changes,
// option toggles, the control choice that writes every block), with a
// journal of each save it starts and each one that returns. The soak script
// kills it with SIGKILL at random moments and runs it again; every run first
// checks what the last one left:
//   - all four blocks are stored and decode as their own block, and no text
//     was kept aside as unreadable;
//   - what the game loads is exactly the progress of the last save that
//     returned, or of the save that was in flight when it died (every block
//     whole, no counter gone backwards).
//
//   save_soak play  DATA_DIR JOURNAL [SEED]   check, then play until killed
//   save_soak check DATA_DIR JOURNAL          check only
// Exit: 0 good, 1 the check failed (the reason on stderr), 2 bad use.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "audio/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include "persistence/SaveCodec.h"
#include "persistence/SaveDataManager.h"
#include "persistence/SaveRoot.h"

namespace {

using Types = SaveDataManager::SaveDataTypes;

// Everything the soak changes, as one line: equal lines, equal progress.
std::string Progress(const SaveDataManager& s) {
  std::ostringstream out;
  out << "modes";
  for (const ModeStore& mode : s.PlayerModes) {
    out << " " << mode.LastViewedPage;
    for (const MissionStore& m : mode.Missions) out << "," << m.TotalAttempts << "/" << m.TotalPasses;
  }
  out << " | settings " << s.PlayerSettings.SoundEnabled << static_cast<int>(s.PlayerSettings.ControlMethod);
  out << " | analytics " << s.PlayerAnalytics.TotalBikeSelectViews << " " << s.PlayerAnalytics.LastSelectedVehicleID
      << " " << s.PlayerAnalytics.HasSelectedControls;
  out << " | miles";
  for (const VehicleStore& v : s.PlayerVehicleData) out << " " << v.MilesDriven;
  return out.str();
}

struct Journal {
  std::string lastDone;  // progress of the last save that returned ("" = none)
  std::string inFlight;  // progress of a save begun after it and never returned
  long saves = 0;
  long runs = 0;
};

Journal ReadJournal(const std::string& path) {
  Journal j;
  std::ifstream in(path);
  std::string line, begun;
  while (std::getline(in, line)) {
    if (line.rfind("B ", 0) == 0) {
      begun = line.substr(2);
    } else if (line == "D") {
      j.lastDone = begun;
      begun.clear();
      ++j.saves;
    } else if (line.rfind("L ", 0) == 0) {
      // A run starts from what it loaded (checked against the lines before).
      ++j.runs;
      j.lastDone = line.substr(2);
      begun.clear();
    }
  }
  // A line cut by the kill is no "B": the save it announced had not begun.
  j.inFlight = begun;
  return j;
}

class JournalWriter {
 public:
  explicit JournalWriter(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644)) {}
  ~JournalWriter() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // One write per line: a kill leaves whole lines and at most one cut one.
  void Line(const std::string& text) {
    const std::string line = text + "\n";
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
  }

 private:
  int fd_;
};

app::AppOptions Options(const std::string& dataDir, uint64_t seed) {
  app::AppOptions o;
  o.headless = true;
  o.dataDir = dataDir;
  o.seed = seed;
  return o;
}

// What the last run left, as the game now loads it.
bool Check(app::App& game, const Journal& journal, std::string* why) {
  SaveDataManager* saves = SaveDataManager::Instance;
  if (!saves) return *why = "no save manager", false;
  // Other subsystems' lines are theirs to judge; the saves' and the store's are ours.
  for (const engine::LogEntry& e : engine::Log::Recent()) {
    const bool ours = e.text.find("Load data") != std::string::npos ||
                      e.text.find("preferences") != std::string::npos ||
                      e.text.find("reference store") != std::string::npos;
    if (e.level != engine::LogLevel::Info && ours) return *why = "the load logged: " + e.text, false;
  }
  engine::PreferenceStore& store = game.preferences();
  for (const std::string& key : store.Keys()) {
    std::string from;
    int64_t when = 0;
    if (engine::PreferenceStore::ParseSetAsideKey(key, &from, &when))
      return *why = "a block was set aside: " + key, false;
  }
  if (journal.saves > 0) {
    const SaveCodec codec;
    for (int b = 0; b < SaveDataManager::kBlockCount; ++b) {
      const auto block = static_cast<Types>(b);
      if (!store.HasKey(BlockKey(block))) return *why = std::string("missing ") + BlockKey(block), false;
      SaveCodec::Decoded d = codec.Decode(store.GetString(BlockKey(block)), block);
      if (d.status != SaveCodec::DecodeStatus::Decoded)
        return *why = std::string(BlockKey(block)) + " does not decode: " + d.error, false;
    }
  }
  if (journal.runs == 0) return true;  // a fresh folder
  const std::string loaded = Progress(*saves);
  if (loaded == journal.lastDone || loaded == journal.inFlight) return true;
  *why = "loaded:    " + loaded + "\nlast save: " + journal.lastDone + "\nin flight: " + journal.inFlight;
  return false;
}

// One save as the game makes it, journaled before and after.
template <class Change, class Save>
void Saved(JournalWriter& journal, SaveDataManager& saves, Change change, Save save) {
  change();
  journal.Line("B " + Progress(saves));
  const long before = saves.CompletedSaves();
  save();
  if (saves.CompletedSaves() != before + 1) {
    std::cerr << "save_soak: a save did not complete\n";
    _exit(4);
  }
  journal.Line("D");
}

void Play(app::App& game, JournalWriter& journal, uint64_t seed) {
  SaveDataManager& saves = *SaveDataManager::Instance;
  std::mt19937 random(static_cast<uint32_t>(seed));
  if (saves.CompletedSaves() == 0 && !game.preferences().HasKey("SavedData_Modes")) {
    Saved(
        journal, saves, [] {}, [&] { saves.SaveData(); });  // the first launch's blocks
  }
  // While the game's catalogues are still empty the soak brings its own
  // entries: the save manager keeps entries past the catalogue and writes
  // them back unchanged, so the counters of every block still move.
  if (saves.PlayerModes.empty() || saves.PlayerVehicleData.empty()) {
    Saved(
        journal, saves,
        [&] {
          while (saves.PlayerModes.size() < 2) saves.PlayerModes.emplace_back();
          for (ModeStore& mode : saves.PlayerModes)
            while (mode.Missions.size() < 6) mode.Missions.emplace_back(false, 0, 0, 0, 0);
          while (saves.PlayerVehicleData.size() < 4) saves.PlayerVehicleData.emplace_back(0.0f);
        },
        [&] { saves.SaveData(); });
  }
  auto pick = [&](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (;;) {
    game.Frame();
    switch (pick(4)) {
      case 0: {  // a level started again, sometimes passed
        if (saves.PlayerModes.empty()) break;
        ModeStore& mode = saves.PlayerModes[pick(saves.PlayerModes.size())];
        if (mode.Missions.empty()) break;
        MissionStore& mission = mode.Missions[pick(mode.Missions.size())];
        const bool passed = pick(3) == 0;
        Saved(
            journal, saves,
            [&] {
              ++mission.TotalAttempts;
              if (passed) ++mission.TotalPasses;
              mode.LastViewedPage = static_cast<int32_t>(pick(3));
            },
            [&] { saves.SaveSingle(Types::SavedData_Modes); });
        break;
      }
      case 1: {  // a bike change: the miles ridden, then the choice
        if (!saves.PlayerVehicleData.empty()) {
          const size_t bike =
              static_cast<size_t>(saves.PlayerAnalytics.LastSelectedVehicleID) % saves.PlayerVehicleData.size();
          Saved(
              journal, saves, [&] { saves.PlayerVehicleData[bike].MilesDriven += 0.25f; },
              [&] { saves.SaveSingle(Types::SavedData_VehicleData); });
        }
        Saved(
            journal, saves,
            [&] {
              saves.PlayerAnalytics.LastSelectedVehicleID = static_cast<int32_t>(pick(saves.PlayerVehicleData.size()));
              ++saves.PlayerAnalytics.TotalBikeSelectViews;
            },
            [&] { saves.SaveSingle(Types::SavedData_Analytics); });
        break;
      }
      case 2: {  // the Options screen's sound toggle
        const bool on = !saves.PlayerSettings.SoundEnabled;
        Saved(
            journal, saves, [&] { saves.PlayerSettings.SoundEnabled = on; },
            [&] {
              if (on)
                SoundManager::Instance->UnmuteSound();
              else
                SoundManager::Instance->MuteSound();
            });
        break;
      }
      case 3: {  // the control choice, which writes every block
        Saved(
            journal, saves,
            [&] {
              saves.PlayerAnalytics.HasSelectedControls = true;
              saves.PlayerSettings.ControlMethod =
                  pick(2) ? GameManager::ControlMethods::Tilt : GameManager::ControlMethods::Joystick;
            },
            [&] { saves.SaveData(); });
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::string(argv[1]) != "play" && std::string(argv[1]) != "check")) {
    std::cerr << "usage: save_soak play|check DATA_DIR JOURNAL [SEED]\n";
    return 2;
  }
  const std::string mode = argv[1], dataDir = argv[2], journalPath = argv[3];
  const uint64_t seed = argc > 4 ? std::stoull(argv[4]) : 1;
  engine::Log::SetEchoToStderr(false);
  engine::Log::ClearRecent();
  const Journal journal = ReadJournal(journalPath);
  app::App game(Options(dataDir, seed));
  if (!game.Start()) {
    std::cerr << "save_soak: the game did not start: " << game.Error() << "\n";
    return 1;
  }
  std::string why;
  if (!Check(game, journal, &why)) {
    std::cerr << "save_soak: after " << journal.runs << " runs and " << journal.saves << " saves:\n" << why << "\n";
    return 1;
  }
  if (mode == "check") {
    std::cout << "runs " << journal.runs << " saves " << journal.saves
              << (journal.inFlight.empty() ? "" : " (the save in flight at the last kill landed or not, whole)") << "\n"
              << "loaded " << Progress(*SaveDataManager::Instance) << "\n";
    return game.Shutdown();
  }
  JournalWriter writer(journalPath);
  if (!writer.ok()) return 2;
  // A new line first: the kill may have cut the last run's final line.
  writer.Line("\nL " + Progress(*SaveDataManager::Instance));
  Play(game, writer, seed);
  return 0;
}
