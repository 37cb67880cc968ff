#include "engine/platform/PreferenceStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/platform/SqlitePreferenceStore.h"

namespace engine {

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& directory, StoreResult* result) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    if (result) *result = StoreResult::Fail("preference store: cannot create " + directory + ": " + error.message());
    return nullptr;
  }
  return SqlitePreferenceStore::OpenFile((std::filesystem::path(directory) / "prefs.sqlite3").string(), result);
}

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() { return SqlitePreferenceStore::OpenFile(":memory:", nullptr); }

std::string PreferenceStore::DefaultDirectory() {
  // XDG asks to ignore a relative XDG_DATA_HOME.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/siren-rider";
  const char* home = std::getenv("HOME");
  std::string base = home && home[0] ? home : "";
  if (base.empty()) {
    if (const passwd* user = getpwuid(getuid())) base = user->pw_dir ? user->pw_dir : "";
  }
  if (base.empty()) base = ".";
  return base + "/.local/share/siren-rider";
}

}  // namespace engine
