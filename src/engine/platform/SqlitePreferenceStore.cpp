#include "engine/platform/SqlitePreferenceStore.h"

#include <sqlite3.h>
#include <stdio.h>  // renameat2
#include <fcntl.h>  // AT_FDCWD
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Values keep their type through SQLite's storage class: INTEGER for ints,
// REAL for floats (a float widens to a double exactly), TEXT for strings. The
// value column has no declared type, so SQLite never converts between them.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

struct OpenError {
  int code = SQLITE_OK;
  std::string message;
  bool Damaged() const { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }
};

OpenError ErrorOf(sqlite3* db, int code, const std::string& what) {
  return {code & 0xff, what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code))};
}

// Runs one statement and returns the text of its first column (if any).
OpenError RunPragma(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return ErrorOf(db, rc, sql);
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW && firstValue) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    *firstValue = text ? reinterpret_cast<const char*>(text) : "";
  }
  OpenError error;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) error = ErrorOf(db, rc, sql);
  sqlite3_finalize(stmt);
  return error;
}

// Checks an existing file without changing a byte of it: a read-only
// connection neither switches the journal mode nor checkpoints a WAL at close,
// so a damaged file is moved aside exactly as it was found.
OpenError CheckExisting(const std::string& file) {
  if (file == ":memory:" || access(file.c_str(), F_OK) != 0) return {};
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  OpenError error;
  if (rc != SQLITE_OK) {
    error = ErrorOf(db, rc, "open " + file);
  } else {
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, 2000);
    std::string check;
    error = RunPragma(db, "PRAGMA quick_check", &check);
    if (!error.code && check != "ok") error = {SQLITE_CORRUPT, "integrity check: " + check};
  }
  sqlite3_close(db);
  return error;
}

// Opens the file (checked first) in WAL mode with our table.
OpenError OpenChecked(const std::string& file, sqlite3** out) {
  OpenError error = CheckExisting(file);
  if (error.code) return error;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = ErrorOf(db, rc, "open " + file);
    sqlite3_close(db);
    return error;
  }
  sqlite3_extended_result_codes(db, 0);
  sqlite3_busy_timeout(db, 2000);
  std::string mode;
  error = RunPragma(db, "PRAGMA journal_mode=WAL", &mode);
  if (!error.code && mode != "wal" && file != ":memory:") {
    // Some file systems cannot hold a WAL: commits stay atomic, only slower.
    Log::Warning("Preference store " + file + ": WAL journal unavailable, using " + mode);
  }
  if (!error.code) error = RunPragma(db, "PRAGMA synchronous=NORMAL");
  if (!error.code) error = RunPragma(db, kSchema);
  if (error.code) {
    sqlite3_close(db);
    return error;
  }
  *out = db;
  return {};
}

std::string TimestampSuffix() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

// rename() that never replaces an existing file.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Moves `file` (and its WAL) to a fresh "<file>.damaged-<time>[-N]" name.
bool MoveAside(const std::string& file, std::string* aside, std::string* why) {
  const std::string base = file + ".damaged-" + TimestampSuffix();
  for (int n = 1; n < 1000; ++n) {
    std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    if (RenameNoReplace(file, target)) {
      *aside = target;
      // The WAL belongs to the damaged file; left in place it could be replayed
      // into the new database. The shared-memory index is rebuilt on open.
      RenameNoReplace(file + "-wal", target + "-wal");
      std::remove((file + "-shm").c_str());
      return true;
    }
    if (errno != EEXIST) break;
  }
  *why = std::strerror(errno);
  return false;
}

StoreResult Failed(OpenError error) { return StoreResult::Fail("preference store: " + error.message); }

}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenFile(const std::string& file, StoreResult* result) {
  StoreResult ignored;
  StoreResult& out = result ? *result : ignored;
  out = StoreResult::Ok();
  sqlite3* db = nullptr;
  OpenError error = OpenChecked(file, &db);
  if (error.Damaged() && file != ":memory:") {
    std::string aside, why;
    if (!MoveAside(file, &aside, &why)) {
      out = StoreResult::Fail("preference store " + file + " is damaged (" + error.message +
                              ") and could not be moved aside: " + why);
      return nullptr;
    }
    Log::Warning("Preference store " + file + " is damaged (" + error.message + "); moved it to " + aside +
                 " and started with an empty store");
    error = OpenChecked(file, &db);
  }
  if (error.code) {
    out = Failed(error);
    return nullptr;
  }
  std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(db, file == ":memory:" ? "" : file));
  StoreResult ready = store->Prepare();
  if (ready) ready = store->Load();
  if (!ready) {
    out = ready;
    return nullptr;
  }
  return store;
}

SqlitePreferenceStore::SqlitePreferenceStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  StoreResult flushed = Flush();
  if (!flushed) Log::Error("Preference store: pending changes were not written at close: " + flushed.error);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  sqlite3_close(db_);
}

StoreResult SqlitePreferenceStore::Prepare() {
  const char* upsert = "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
  if (sqlite3_prepare_v2(db_, upsert, -1, &upsert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &erase_, nullptr) != SQLITE_OK) {
    return StoreResult::Fail(std::string("preference store: prepare: ") + sqlite3_errmsg(db_));
  }
  return StoreResult::Ok();
}

StoreResult SqlitePreferenceStore::Load() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
    return StoreResult::Fail(std::string("preference store: load: ") + sqlite3_errmsg(db_));
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    switch (sqlite3_column_type(stmt, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
          values_[key] = static_cast<int32_t>(v);
          continue;
        }
        break;
      }
      case SQLITE_FLOAT: values_[key] = static_cast<float>(sqlite3_column_double(stmt, 1)); continue;
      case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        values_[key] = std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
        continue;
      }
      default: break;
    }
    // Someone else's row: leave it in the file untouched, but do not serve it.
    Log::Warning("Preference store: ignoring key \"" + key + "\" with a value of unsupported type");
  }
  std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (!error.empty()) return StoreResult::Fail("preference store: load: " + error);
  return StoreResult::Ok();
}

void SqlitePreferenceStore::Set(const std::string& key, Value value) {
  values_[key] = value;
  pending_[key] = std::move(value);
}

void SqlitePreferenceStore::SetInt(const std::string& key, int32_t value) { Set(key, value); }
void SqlitePreferenceStore::SetFloat(const std::string& key, float value) { Set(key, value); }
void SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) { Set(key, value); }

int32_t SqlitePreferenceStore::GetInt(const std::string& key, int32_t defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int32_t* v = std::get_if<int32_t>(&it->second);
  return v ? *v : defaultValue;
}

float SqlitePreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string SqlitePreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

std::optional<PreferenceStore::Value> SqlitePreferenceStore::Get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool SqlitePreferenceStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void SqlitePreferenceStore::DeleteKey(const std::string& key) {
  values_.erase(key);
  pending_[key] = std::nullopt;
}

void SqlitePreferenceStore::DeleteAll() {
  values_.clear();
  pending_.clear();
  pendingDeleteAll_ = true;
}

StoreResult SqlitePreferenceStore::Flush() {
  if (pending_.empty() && !pendingDeleteAll_) return StoreResult::Ok();
  auto fail = [this](const char* step) {
    std::string why = std::string("preference store: flush failed (") + step + "): " + sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return StoreResult::Fail(why);
  };
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
  if (pendingDeleteAll_ && sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail("delete all");
  }
  for (const auto& [key, value] : pending_) {
    sqlite3_stmt* stmt = value ? upsert_ : erase_;
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (value) {
      if (const int32_t* i = std::get_if<int32_t>(&*value)) sqlite3_bind_int(stmt, 2, *i);
      if (const float* f = std::get_if<float>(&*value)) sqlite3_bind_double(stmt, 2, static_cast<double>(*f));
      if (const std::string* s = std::get_if<std::string>(&*value)) {
        sqlite3_bind_text(stmt, 2, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      }
    }
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) return fail(value ? "write" : "delete");
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
  pending_.clear();
  pendingDeleteAll_ = false;
  return StoreResult::Ok();
}

std::string SqlitePreferenceStore::Path() const { return path_; }

void SqlitePreferenceStore::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

}  // namespace engine
