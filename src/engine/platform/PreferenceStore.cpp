/*
 * Opens the game's preference storage and builds two helpers on it: copies of text set aside under
 * marked keys, and transactions that roll back unless committed. Install gives a world one store,
 * on disk if a directory is named and can be opened, otherwise in memory. Both kinds are opened
 * through SqlitePreferenceStore::OpenFile. SetAside writes keys of the form key.damaged.time, with
 * .2, .3 and so on after a clash, and ParseSetAsideKey takes them apart again.
 */
#include "engine/platform/PreferenceStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/SqlitePreferenceStore.h"

namespace engine {

PreferenceStore& PreferenceStore::Install(World& world, const Options& options) {
  if (PreferenceStore* existing = world.GetSystem<PreferenceStore>()) {
    Log::Warning("Preference store: already installed in this world; keeping the first");
    return *existing;
  }
  std::unique_ptr<PreferenceStore> store;
  if (!options.directory.empty()) {
    StoreResult opened;
    store = Open(options, &opened);
    // The game still runs; nothing it saves this time will last.
    if (!store) Log::Error(opened.error + "; saves are kept in memory for this run");
  }
  if (!store) store = InMemory();
  return *world.AddSystem(std::move(store));
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const PreferenceStoreOptions& options, StoreResult* result,
                                                       std::string* movedAsideTo) {
  std::error_code error;
  // With an error_code this does not throw on a file system failure, and a directory that already
  // exists is no error.
  std::filesystem::create_directories(options.directory, error);
  if (error) {
    if (result) {
      *result = StoreResult::Fail("preference store: cannot create " + options.directory + ": " + error.message());
    }
    return nullptr;
  }
  return SqlitePreferenceStore::OpenFile((std::filesystem::path(options.directory) / kFileName).string(), options,
                                         result, movedAsideTo);
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& directory, StoreResult* result) {
  PreferenceStoreOptions options;
  options.directory = directory;
  return Open(options, result);
}

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
  // SQLite takes this name as a database held only in memory, gone once it is closed.
  return SqlitePreferenceStore::OpenFile(":memory:", PreferenceStoreOptions{}, nullptr);
}

std::string PreferenceStore::DefaultDirectory() {
  // XDG asks to ignore a relative XDG_DATA_HOME.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/siren-rider";
  const char* home = std::getenv("HOME");
  std::string base = home && home[0] ? home : "";
  // With HOME unset or empty, the user database gives the home directory; failing that, the path
  // starts at the working directory.
  if (base.empty()) {
    if (const passwd* user = getpwuid(getuid())) base = user->pw_dir ? user->pw_dir : "";
  }
  if (base.empty()) base = ".";
  return base + "/.local/share/siren-rider";
}

namespace {
constexpr const char* kAsideMark = ".damaged.";

bool AllDigits(const std::string& text) {
  // Eighteen digits always fit in an int64_t, so std::stoll on an accepted time cannot overflow.
  return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

StoreResult PreferenceStore::SetAside(const std::string& key, const std::string& text, int64_t unixTime,
                                      std::string* asideKey) {
  const std::string prefix = key + kAsideMark;
  for (const std::string& existing : Keys()) {
    std::string from;
    int64_t when;
    // The same text already set aside for this key is reused, not stored twice. The prefix alone
    // is not enough: "a.damaged.5.damaged.7" starts like a copy of "a" but belongs to
    // "a.damaged.5".
    if (existing.rfind(prefix, 0) == 0 && ParseSetAsideKey(existing, &from, &when) && from == key &&
        GetString(existing) == text && HasKey(existing)) {
      if (asideKey) *asideKey = existing;
      return StoreResult::Ok();
    }
  }
  const std::string base = prefix + std::to_string(unixTime);
  std::string candidate = base;
  for (int n = 2; HasKey(candidate); ++n) candidate = base + "." + std::to_string(n);
  StoreResult written = SetString(candidate, text);
  if (written && asideKey) *asideKey = candidate;
  return written;
}

bool PreferenceStore::ParseSetAsideKey(const std::string& asideKey, std::string* key, int64_t* unixTime) {
  // Searching from the end finds the last mark, so a key that is itself a set-aside key comes back
  // whole. A mark at 0 would mean an empty key.
  const size_t mark = asideKey.rfind(kAsideMark);
  if (mark == std::string::npos || mark == 0) return false;
  std::string rest = asideKey.substr(mark + std::char_traits<char>::length(kAsideMark));
  const size_t dot = rest.find('.');
  const std::string time = rest.substr(0, dot);
  if (!AllDigits(time) || (dot != std::string::npos && !AllDigits(rest.substr(dot + 1)))) return false;
  if (key) *key = asideKey.substr(0, mark);
  if (unixTime) *unixTime = std::stoll(time);
  return true;
}

PreferenceTransaction::PreferenceTransaction(PreferenceStore& store) : store_(store), began_(store.Begin()) {
  open_ = began_.ok;
}

PreferenceTransaction::~PreferenceTransaction() {
  // Leaving the scope early, by a return or an exception, undoes the writes made since Begin.
  if (open_) store_.Rollback();
}

StoreResult PreferenceTransaction::Commit() {
  // If Begin failed, its own error is returned here.
  if (!open_) return began_.ok ? StoreResult::Fail("preference store: the transaction was already committed") : began_;
  // Cleared before the commit, so the destructor does not roll back afterwards, whatever the
  // result.
  open_ = false;
  return store_.Commit();
}

}  // namespace engine
