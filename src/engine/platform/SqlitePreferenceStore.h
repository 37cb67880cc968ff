// The SQLite backend of the preference store (private to engine/platform: the
// game includes PreferenceStore.h only). Reads are served from an in-memory
// copy loaded at open and kept equal to the database: a write updates it only
// once SQLite has taken the change, and a rollback restores it. The database
// runs in WAL mode (or, where a WAL cannot live, a rollback journal) with
// synchronous=FULL, so a commit that returned survives a power loss.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  // Opens the database at `file` (":memory:" for a store that lives in memory
  // only). Only a regular file is opened. A file SQLite reports as damaged is
  // moved aside to "<file>.damaged-YYYYMMDD-HHMMSS[-N]" with its WAL (when
  // `options.moveDamagedAside`), one line is logged and an empty database
  // takes its place. Any other failure returns nullptr and the reason.
  static std::unique_ptr<SqlitePreferenceStore> OpenFile(const std::string& file, const PreferenceStoreOptions& options,
                                                         StoreResult* result, std::string* movedAsideTo = nullptr);

  ~SqlitePreferenceStore() override;

  StoreResult SetInt(const std::string& key, int32_t value) override;
  StoreResult SetFloat(const std::string& key, float value) override;
  StoreResult SetString(const std::string& key, const std::string& value) override;
  StoreResult DeleteKey(const std::string& key) override;
  StoreResult DeleteAll() override;
  StoreResult Begin() override;
  StoreResult Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }
  StoreResult Flush() override;
  int32_t GetInt(const std::string& key, int32_t defaultValue) const override;
  float GetFloat(const std::string& key, float defaultValue) const override;
  std::string GetString(const std::string& key, const std::string& defaultValue) const override;
  std::optional<Value> Get(const std::string& key) const override;
  bool HasKey(const std::string& key) const override;
  std::vector<std::string> Keys() const override;
  const std::vector<UnreadableRow>& UnreadableRows() const override { return unreadable_; }
  std::string Path() const override;

  // How long a write waits for another connection's lock before it fails.
  void SetBusyTimeout(int milliseconds);

 private:
  SqlitePreferenceStore(sqlite3* db, std::string path);
  StoreResult Prepare();
  StoreResult Load();
  // One row written or deleted (nullopt), inside the open transaction or as
  // its own commit.
  StoreResult Write(const std::string& key, std::optional<Value> value);
  StoreResult Step(const std::string& key, const std::optional<Value>& value);
  StoreResult Failed(const std::string& step);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  std::string path_;
  std::map<std::string, Value> values_;
  std::vector<UnreadableRow> unreadable_;
  bool inTransaction_ = false;
  std::string transactionFailure_;  // set: the open transaction was rolled back
  std::map<std::string, Value> before_;  // the values at Begin, for a rollback
};

}  // namespace engine
