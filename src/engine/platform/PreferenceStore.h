// The key-value preference store: ints, floats and strings kept in an SQLite
// database ("prefs.sqlite3" in the data directory). An engine service: the
// program installs it into the world (`PreferenceStore::Install`) and game
// code finds it with `world.GetSystem<PreferenceStore>()`.
//
// Every write reaches the database before it returns and reports its own
// failure (disk full, read-only folder, a lock held by another process): a
// failed write changes nothing, reads keep showing the stored value, the
// store keeps working and the next write tries the disk again. Writes outside
// a transaction commit one by one; a `PreferenceTransaction` makes several writes one
// commit, so after a crash at any moment every key holds either its previous
// or its new value. Each commit is synced fully (it survives a power loss).
//
// Opening checks the file first: only a regular file is opened (a FIFO or a
// device would block or feed garbage), a hot rollback journal left by a
// crash is rolled back, and a damaged database is moved aside (never
// overwritten) and logged, and the store starts empty.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace engine {

class World;

struct [[nodiscard]] StoreResult {
  bool ok = true;
  std::string error;  // one line, for the log
  explicit operator bool() const { return ok; }
  static StoreResult Ok() { return {}; }
  static StoreResult Fail(std::string why) { return {false, std::move(why)}; }
};

struct PreferenceStoreOptions {
  // Where "prefs.sqlite3" lives; "" keeps the store in memory (headless runs
  // that must not touch the disk).
  std::string directory;
  // false: a damaged file fails the open and is left exactly as it is (tools
  // that only read).
  bool moveDamagedAside = true;
  // How long a write waits for another connection's lock before it fails.
  int busyTimeoutMilliseconds = 250;
};

class PreferenceStore : public EngineSystem {
 public:
  using Value = std::variant<int32_t, float, std::string>;
  using Options = PreferenceStoreOptions;

  // Opens the store and adds it to the world. A store that cannot be opened
  // (folder not writable, not a regular file, locked) logs one line and an
  // in-memory store takes its place, so the game runs; nothing on disk is
  // touched. A second Install keeps the first store.
  static PreferenceStore& Install(World& world, const Options& options = {});

  // Opens (or creates) the store, creating the folder. On a damaged file:
  // moves it aside (when the options allow), logs one line, starts empty;
  // *movedAsideTo (if given) gets the new name. Any other failure returns
  // nullptr with the reason in *result.
  static std::unique_ptr<PreferenceStore> Open(const PreferenceStoreOptions& options, StoreResult* result = nullptr,
                                               std::string* movedAsideTo = nullptr);
  static std::unique_ptr<PreferenceStore> Open(const std::string& directory, StoreResult* result = nullptr);
  static std::unique_ptr<PreferenceStore> InMemory();
  // The user's data folder: $XDG_DATA_HOME/siren-rider or ~/.local/share/siren-rider.
  static std::string DefaultDirectory();
  static constexpr const char* kFileName = "prefs.sqlite3";

  // An open transaction still open at close is rolled back (and logged).
  ~PreferenceStore() override = default;

  // ---- writes: each reports its failure; a failed write changes nothing ----
  virtual StoreResult SetInt(const std::string& key, int32_t value) = 0;
  virtual StoreResult SetFloat(const std::string& key, float value) = 0;
  virtual StoreResult SetString(const std::string& key, const std::string& value) = 0;
  virtual StoreResult DeleteKey(const std::string& key) = 0;
  virtual StoreResult DeleteAll() = 0;

  // ---- transactions (prefer the PreferenceTransaction guard below) ----
  // Takes the write lock: a lock held elsewhere fails here. Inside, writes
  // are visible to reads at once; a failing write rolls the whole transaction
  // back, and every later write and the commit report that failure.
  virtual StoreResult Begin() = 0;
  virtual StoreResult Commit() = 0;
  // Forgets every write since Begin (reads show the old values again).
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // Every write is committed (and synced) when it returns; kept for callers
  // that ask for a flush at a point of their own. Fails inside a transaction.
  virtual StoreResult Flush() = 0;

  // ---- reads (served from memory) ----
  // A missing key, or one stored with another type, gives the default.
  virtual int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const = 0;
  virtual float GetFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const = 0;
  virtual std::optional<Value> Get(const std::string& key) const = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  // Every readable key, sorted.
  virtual std::vector<std::string> Keys() const = 0;
  // Rows in the file this store cannot serve (a blob, an integer beyond 32
  // bits, a NULL): left untouched in the file, named here with their kind.
  struct UnreadableRow {
    std::string key;
    std::string kind;
  };
  virtual const std::vector<UnreadableRow>& UnreadableRows() const = 0;
  // Where the database lives ("" for the in-memory store).
  virtual std::string Path() const = 0;

  // ---- keeping a value aside ----
  // Stores `text` under "<key>.damaged.<unixTime>" (".<n>" appended from 2 on
  // when that key is taken), so a value the game cannot read is kept for the
  // player or support instead of being overwritten by the next save. The same
  // text already set aside for that key is not stored twice. *asideKey gets
  // the key used. Part of the caller's transaction when one is open.
  StoreResult SetAside(const std::string& key, const std::string& text, int64_t unixTime,
                       std::string* asideKey = nullptr);
  // Splits a set-aside key into the key it came from and its time.
  static bool ParseSetAsideKey(const std::string& asideKey, std::string* key, int64_t* unixTime);
};

// One transaction for the guard's lifetime: Begin at construction, rolled back
// at destruction unless Commit() succeeded.
//   PreferenceStore::Transaction save(store);
//   if (!save.Began()) { log save.Result().error; return; }
//   if (StoreResult r = store.SetString(k, v); !r) { log r.error; return; }
//   if (StoreResult r = save.Commit(); !r) log r.error;
class PreferenceTransaction {
 public:
  explicit PreferenceTransaction(PreferenceStore& store);
  ~PreferenceTransaction();
  PreferenceTransaction(const PreferenceTransaction&) = delete;
  PreferenceTransaction& operator=(const PreferenceTransaction&) = delete;
  bool Began() const { return began_.ok; }
  const StoreResult& BeginResult() const { return began_; }
  StoreResult Commit();

 private:
  PreferenceStore& store_;
  StoreResult began_;
  bool open_ = false;
};

}  // namespace engine
