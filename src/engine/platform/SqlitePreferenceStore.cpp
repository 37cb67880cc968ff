#include "engine/platform/SqlitePreferenceStore.h"

#include <sqlite3.h>
#include <stdio.h>  // renameat2
#include <fcntl.h>  // AT_FDCWD
#include <sys/stat.h>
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

// A path that exists must be a regular file (a symlink to one is fine): a
// FIFO would block the open until a writer comes, a device would feed
// garbage. The database's side files are held to the same rule.
OpenError CheckRegularFiles(const std::string& file) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const std::string path = file + suffix;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;
      return {SQLITE_CANTOPEN, path + ": " + std::strerror(errno)};
    }
    if (!S_ISREG(info.st_mode)) return {SQLITE_CANTOPEN, path + " is not a regular file; it was left untouched"};
  }
  return {};
}

// Checks an existing file before anything switches its journal mode. The
// connection may write (without creating): a hot rollback journal left by a
// crash is rolled back by its first read, which a read-only connection cannot
// do. It never checkpoints a WAL at close, so a damaged file is moved aside
// with its WAL exactly as it was found.
OpenError CheckExisting(const std::string& file, int busyMilliseconds) {
  if (file == ":memory:" || access(file.c_str(), F_OK) != 0) return {};
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  OpenError error;
  if (rc != SQLITE_OK) {
    error = ErrorOf(db, rc, "open " + file);
  } else {
    sqlite3_extended_result_codes(db, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, busyMilliseconds);
    std::string check;
    error = RunPragma(db, "PRAGMA quick_check", &check);
    if (!error.code && check != "ok") error = {SQLITE_CORRUPT, "integrity check: " + check};
  }
  sqlite3_close(db);
  return error;
}

// A store we may read but not write (a read-only folder or file): opened read
// only, so the saved values still load and every write fails at the write. A
// WAL database without its shared-memory file cannot even be read without
// creating one, so it is read as an immutable file, which shows the state of
// its last checkpoint; never while a hot journal says the file holds
// uncommitted pages.
OpenError OpenReadOnly(const std::string& file, int busyMilliseconds, sqlite3** out) {
  std::string uri = "file:";
  for (char c : file) {
    if (c == '%' || c == '?' || c == '#') {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[c & 15];
    } else {
      uri += c;
    }
  }
  const std::string attempts[] = {uri + "?mode=ro", uri + "?mode=ro&immutable=1"};
  OpenError error;
  for (const std::string& attempt : attempts) {
    if (&attempt != &attempts[0] && access((file + "-journal").c_str(), F_OK) == 0) break;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(attempt.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
      error = ErrorOf(db, rc, "open " + file);
    } else {
      sqlite3_extended_result_codes(db, 0);
      sqlite3_busy_timeout(db, busyMilliseconds);
      std::string check;
      error = RunPragma(db, "PRAGMA quick_check", &check);
      if (!error.code && check != "ok") error = {SQLITE_CORRUPT, "integrity check: " + check};
      if (!error.code) {
        *out = db;
        return {};
      }
    }
    sqlite3_close(db);
    if (error.Damaged()) break;
  }
  return error;
}

// Opens the file (checked first) in WAL mode with our table.
OpenError OpenWritable(const std::string& file, int busyMilliseconds, sqlite3** out) {
  OpenError error = file == ":memory:" ? OpenError{} : CheckRegularFiles(file);
  if (!error.code) error = CheckExisting(file, busyMilliseconds);
  if (error.code) return error;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = ErrorOf(db, rc, "open " + file);
    sqlite3_close(db);
    return error;
  }
  sqlite3_extended_result_codes(db, 0);
  sqlite3_busy_timeout(db, busyMilliseconds);
  std::string mode;
  error = RunPragma(db, "PRAGMA journal_mode=WAL", &mode);
  if (!error.code && mode != "wal" && file != ":memory:") {
    // Some file systems cannot hold a WAL: commits stay atomic, only slower.
    Log::Warning("Preference store " + file + ": WAL journal unavailable, using " + mode);
  }
  // A commit is synced fully: a save that returned survives a power loss.
  if (!error.code) error = RunPragma(db, "PRAGMA synchronous=FULL");
  if (!error.code) error = RunPragma(db, kSchema);
  if (error.code) {
    sqlite3_close(db);
    return error;
  }
  *out = db;
  return {};
}

OpenError OpenChecked(const std::string& file, int busyMilliseconds, sqlite3** out) {
  OpenError error = OpenWritable(file, busyMilliseconds, out);
  if ((error.code != SQLITE_READONLY && error.code != SQLITE_CANTOPEN) || file == ":memory:" ||
      access(file.c_str(), R_OK) != 0 || CheckRegularFiles(file).code) {
    return error;
  }
  OpenError readOnly = OpenReadOnly(file, busyMilliseconds, out);
  if (readOnly.code) return readOnly.Damaged() ? readOnly : error;
  Log::Warning("Preference store " + file + " can only be read (" + error.message +
               "); saved values are loaded, every save will fail until it can be written");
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

StoreResult FailedOpen(const OpenError& error) { return StoreResult::Fail("preference store: " + error.message); }

}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenFile(const std::string& file,
                                                                       const PreferenceStoreOptions& options,
                                                                       StoreResult* result, std::string* movedAsideTo) {
  StoreResult ignored;
  StoreResult& out = result ? *result : ignored;
  out = StoreResult::Ok();
  sqlite3* db = nullptr;
  OpenError error = OpenChecked(file, options.busyTimeoutMilliseconds, &db);
  if (error.Damaged() && file != ":memory:") {
    if (!options.moveDamagedAside) {
      out = StoreResult::Fail("preference store " + file + " is damaged (" + error.message + "); it was left untouched");
      return nullptr;
    }
    std::string aside, why;
    if (!MoveAside(file, &aside, &why)) {
      out = StoreResult::Fail("preference store " + file + " is damaged (" + error.message +
                              ") and could not be moved aside: " + why);
      return nullptr;
    }
    Log::Warning("Preference store " + file + " is damaged (" + error.message + "); moved it to " + aside +
                 " and started with an empty store");
    if (movedAsideTo) *movedAsideTo = aside;
    error = OpenChecked(file, options.busyTimeoutMilliseconds, &db);
  }
  if (error.code) {
    out = FailedOpen(error);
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
  if (inTransaction_) {
    Log::Warning("Preference store: a transaction still open at close was rolled back");
    Rollback();
  }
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
    const char* kind = "a value of unsupported type";
    switch (sqlite3_column_type(stmt, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
          values_[key] = static_cast<int32_t>(v);
          continue;
        }
        kind = "an integer beyond 32 bits";
        break;
      }
      case SQLITE_FLOAT: values_[key] = static_cast<float>(sqlite3_column_double(stmt, 1)); continue;
      case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        values_[key] = std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
        continue;
      }
      case SQLITE_BLOB: kind = "a blob"; break;
      default: break;
    }
    // Someone else's row: leave it in the file untouched, but do not serve it.
    Log::Warning("Preference store: ignoring key \"" + key + "\" holding " + kind);
    unreadable_.push_back({key, kind});
  }
  std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (!error.empty()) return StoreResult::Fail("preference store: load: " + error);
  return StoreResult::Ok();
}

StoreResult SqlitePreferenceStore::Failed(const std::string& step) {
  return StoreResult::Fail("preference store: " + step + " failed: " + sqlite3_errmsg(db_));
}

StoreResult SqlitePreferenceStore::Step(const std::string& key, const std::optional<Value>& value) {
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
  const int rc = sqlite3_step(stmt);
  StoreResult result = rc == SQLITE_DONE ? StoreResult::Ok() : Failed((value ? "writing \"" : "deleting \"") + key + "\"");
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return result;
}

StoreResult SqlitePreferenceStore::Write(const std::string& key, std::optional<Value> value) {
  if (inTransaction_ && !transactionFailure_.empty()) {
    return StoreResult::Fail("preference store: not written, the transaction already failed: " + transactionFailure_);
  }
  StoreResult result = Step(key, value);
  if (!result) {
    // Whatever SQLite kept of the transaction, none of it may land.
    if (inTransaction_) {
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      values_ = before_;
      transactionFailure_ = result.error;
    }
    return result;
  }
  if (value) {
    values_[key] = std::move(*value);
  } else {
    values_.erase(key);
  }
  return result;
}

StoreResult SqlitePreferenceStore::SetInt(const std::string& key, int32_t value) { return Write(key, value); }
StoreResult SqlitePreferenceStore::SetFloat(const std::string& key, float value) { return Write(key, value); }
StoreResult SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) { return Write(key, value); }
StoreResult SqlitePreferenceStore::DeleteKey(const std::string& key) { return Write(key, std::nullopt); }

StoreResult SqlitePreferenceStore::DeleteAll() {
  if (inTransaction_ && !transactionFailure_.empty()) {
    return StoreResult::Fail("preference store: not deleted, the transaction already failed: " + transactionFailure_);
  }
  if (sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) {
    StoreResult result = Failed("deleting every key");
    if (inTransaction_) {
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      values_ = before_;
      transactionFailure_ = result.error;
    }
    return result;
  }
  values_.clear();
  if (!inTransaction_) unreadable_.clear();
  return StoreResult::Ok();
}

StoreResult SqlitePreferenceStore::Begin() {
  if (inTransaction_) return StoreResult::Fail("preference store: a transaction is already open");
  // IMMEDIATE takes the write lock now, so a lock held elsewhere fails here
  // and not halfway through the writes.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return Failed("beginning a transaction");
  before_ = values_;
  inTransaction_ = true;
  transactionFailure_.clear();
  return StoreResult::Ok();
}

StoreResult SqlitePreferenceStore::Commit() {
  if (!inTransaction_) return StoreResult::Fail("preference store: no transaction is open");
  inTransaction_ = false;
  if (!transactionFailure_.empty()) {
    return StoreResult::Fail("preference store: nothing was committed: " + std::exchange(transactionFailure_, ""));
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    StoreResult result = Failed("commit");
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    values_ = std::move(before_);
    return result;
  }
  before_.clear();
  return StoreResult::Ok();
}

void SqlitePreferenceStore::Rollback() {
  if (!inTransaction_) return;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  values_ = std::move(before_);
  before_.clear();
  inTransaction_ = false;
  transactionFailure_.clear();
}

StoreResult SqlitePreferenceStore::Flush() {
  if (inTransaction_) return StoreResult::Fail("preference store: flush inside an open transaction");
  return StoreResult::Ok();
}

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

std::vector<std::string> SqlitePreferenceStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}

std::string SqlitePreferenceStore::Path() const { return path_; }

void SqlitePreferenceStore::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

}  // namespace engine
