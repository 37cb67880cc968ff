// The SQLite backend of the preference store (private to engine/platform: the
// game includes PreferenceStore.h only). Reads are served from an in-memory
// copy loaded at open; writes are kept as pending changes and written by
// Flush() in one committed transaction. The database runs in WAL mode with
// synchronous=NORMAL: a killed process never loses a committed flush, and a
// flush costs tens of microseconds instead of a full sync per write.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  // Opens the database at `file` (":memory:" for a store that lives in memory
  // only). A file SQLite reports as damaged is moved aside to
  // "<file>.damaged-YYYYMMDD-HHMMSS[-N]" with its WAL, one line is logged and an
  // empty database takes its place. Any other failure returns nullptr and the
  // reason in *result.
  static std::unique_ptr<SqlitePreferenceStore> OpenFile(const std::string& file, StoreResult* result);

  // Flushes what is pending (logging a failure) and closes the database.
  ~SqlitePreferenceStore() override;

  void SetInt(const std::string& key, int32_t value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetString(const std::string& key, const std::string& value) override;
  int32_t GetInt(const std::string& key, int32_t defaultValue) const override;
  float GetFloat(const std::string& key, float defaultValue) const override;
  std::string GetString(const std::string& key, const std::string& defaultValue) const override;
  std::optional<Value> Get(const std::string& key) const override;
  bool HasKey(const std::string& key) const override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  StoreResult Flush() override;
  std::string Path() const override;

  // How long a flush waits for another connection's lock before it fails.
  void SetBusyTimeout(int milliseconds);

 private:
  SqlitePreferenceStore(sqlite3* db, std::string path);
  StoreResult Prepare();
  StoreResult Load();
  void Set(const std::string& key, Value value);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  std::string path_;
  std::map<std::string, Value> values_;
  std::map<std::string, std::optional<Value>> pending_;  // nullopt: delete the key
  bool pendingDeleteAll_ = false;
};

}  // namespace engine
