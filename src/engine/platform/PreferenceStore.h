// The key-value preference store: ints, floats and strings kept in an SQLite
// database ("prefs.sqlite3" in the data directory). Writes are buffered and
// land with Flush(), which is one committed transaction: a crash never loses a
// flushed value and never leaves a half-written one. A damaged database file
// is moved aside (never overwritten), logged, and the store starts empty.
// Errors reach the caller through the returned StoreResult.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace engine {

struct StoreResult {
  bool ok = true;
  std::string error;  // one line, for the log
  explicit operator bool() const { return ok; }
  static StoreResult Ok() { return {}; }
  static StoreResult Fail(std::string why) { return {false, std::move(why)}; }
};

class PreferenceStore {
 public:
  using Value = std::variant<int32_t, float, std::string>;

  // Opens (or creates) the store in `directory`, creating the folder. On a
  // damaged file: moves it aside, logs one line, starts empty. Any other
  // failure (folder not writable, file locked) returns nullptr with the reason
  // in *result; the caller logs it and may fall back to InMemory().
  static std::unique_ptr<PreferenceStore> Open(const std::string& directory, StoreResult* result = nullptr);
  // A store kept only in memory (headless runs that must not touch the disk).
  static std::unique_ptr<PreferenceStore> InMemory();
  // The user's data folder: $XDG_DATA_HOME/siren-rider or ~/.local/share/siren-rider.
  static std::string DefaultDirectory();

  // Closing a store flushes what is still pending (a failure is logged).
  virtual ~PreferenceStore() = default;

  virtual void SetInt(const std::string& key, int32_t value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  // A missing key, or one stored with another type, gives the default.
  virtual int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const = 0;
  virtual float GetFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const = 0;
  virtual std::optional<Value> Get(const std::string& key) const = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Writes every pending change in one transaction.
  virtual StoreResult Flush() = 0;
  // Where the database lives ("" for the in-memory store).
  virtual std::string Path() const = 0;
};

}  // namespace engine
