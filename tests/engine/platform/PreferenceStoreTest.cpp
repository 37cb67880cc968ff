// The SQLite preference store: types, deletes, transactions that survive a
// killed process and land whole, a damaged file moved aside, a hot journal
// recovered, files that are not regular refused, set-aside values, and write
// errors (a lock, a read-only folder) reaching the caller at the write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;
using engine::PreferenceStore;
using engine::StoreResult;

namespace {

class PreferenceStoreTest : public ::testing::Test {
 protected:
  testing_support::LogCapture log_;
  testing_support::TempFolder temp_{"prefs"};

  std::unique_ptr<PreferenceStore> OpenOk() {
    StoreResult result;
    auto store = PreferenceStore::Open(dir_.string(), &result);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_NE(store, nullptr);
    return store;
  }
  std::vector<fs::path> DamagedCopies() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("prefs.sqlite3.damaged-", 0) == 0 && name.find("-wal") == std::string::npos) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  fs::path dir_ = temp_.path() / "data";  // made by the store when it opens
};

TEST_F(PreferenceStoreTest, TypedValuesSurviveReopenExactly) {
  const float awkward = std::nextafter(0.1f, 1.0f);
  const std::string text("Zp#8\xC2\xA7Wd!3Kx@Fv with a \0 inside", 31);
  {
    auto store = OpenOk();
    ASSERT_TRUE(store->SetInt("Int", std::numeric_limits<int32_t>::min()));
    ASSERT_TRUE(store->SetInt("IntMax", std::numeric_limits<int32_t>::max()));
    ASSERT_TRUE(store->SetFloat("Float", awkward));
    ASSERT_TRUE(store->SetFloat("Whole", 3.0f));
    ASSERT_TRUE(store->SetString("Text", text));
    ASSERT_TRUE(store->SetString("Empty", ""));
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(store->Path(), (dir_ / "prefs.sqlite3").string());
  }
  auto store = OpenOk();
  EXPECT_EQ(store->GetInt("Int"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(store->GetInt("IntMax"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(store->GetFloat("Float"), awkward);
  ASSERT_TRUE(store->Get("Whole").has_value());
  EXPECT_TRUE(std::holds_alternative<float>(*store->Get("Whole"))) << "a whole float must stay a float";
  EXPECT_EQ(store->GetString("Text"), text);
  EXPECT_TRUE(store->HasKey("Empty"));
  // A missing key, or one of another type, gives the caller's default.
  EXPECT_EQ(store->GetInt("Missing", 7), 7);
  EXPECT_EQ(store->GetInt("Float", 5), 5);
  EXPECT_EQ(store->GetFloat("Int", 2.5f), 2.5f);
  EXPECT_EQ(store->GetString("Int", "d"), "d");
  EXPECT_FALSE(store->Get("Missing").has_value());
  // Setting a key with another type replaces it.
  ASSERT_TRUE(store->SetString("Int", "now text"));
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(OpenOk()->GetString("Int"), "now text");
}

TEST_F(PreferenceStoreTest, DeleteOneAndDeleteAll) {
  {
    auto store = OpenOk();
    ASSERT_TRUE(store->SetInt("A", 1));
    ASSERT_TRUE(store->SetInt("B", 2));
    ASSERT_TRUE(store->SetInt("C", 3));
    ASSERT_TRUE(store->Flush());
    ASSERT_TRUE(store->DeleteKey("B"));
    EXPECT_FALSE(store->HasKey("B"));
    ASSERT_TRUE(store->Flush());
  }
  {
    auto store = OpenOk();
    EXPECT_TRUE(store->HasKey("A"));
    EXPECT_FALSE(store->HasKey("B"));
    // Delete everything, then write one key again: the same flush must apply
    // the wipe before the new value.
    ASSERT_TRUE(store->DeleteAll());
    EXPECT_FALSE(store->HasKey("A"));
    ASSERT_TRUE(store->SetInt("C", 30));
    ASSERT_TRUE(store->Flush());
  }
  auto store = OpenOk();
  EXPECT_FALSE(store->HasKey("A"));
  EXPECT_EQ(store->GetInt("C"), 30);
}

TEST_F(PreferenceStoreTest, ClosingFlushesPendingChanges) {
  { ASSERT_TRUE(OpenOk()->SetInt("Unflushed", 42)); }
  EXPECT_EQ(OpenOk()->GetInt("Unflushed"), 42);
}

TEST_F(PreferenceStoreTest, InMemoryStoreTouchesNoDisk) {
  auto store = PreferenceStore::InMemory();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->SetFloat("F", 1.5f));
  EXPECT_TRUE(store->Flush());
  EXPECT_EQ(store->GetFloat("F"), 1.5f);
  EXPECT_EQ(store->Path(), "");
}

TEST_F(PreferenceStoreTest, DefaultDirectoryFollowsXdg) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(PreferenceStore::DefaultDirectory(), "/data/xdg/siren-rider");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/rider", 1);
  EXPECT_EQ(PreferenceStore::DefaultDirectory(), "/home/rider/.local/share/siren-rider");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PreferenceStore::DefaultDirectory(), "/home/rider/.local/share/siren-rider");
  oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

// Two kinds of damage: a file that is not a database at all, and a real
// database whose table page was overwritten.
TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideNeverOverwritten) {
  enum class Damage { NotADatabase, BrokenPage };
  for (Damage damage : {Damage::NotADatabase, Damage::BrokenPage}) {
    SCOPED_TRACE(damage == Damage::NotADatabase ? "not a database" : "broken page");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path file = dir_ / "prefs.sqlite3";
    std::string damagedBytes;
    if (damage == Damage::NotADatabase) {
      damagedBytes = std::string(3000, 'x') + "garbage";
    } else {
      {
        auto store = OpenOk();
        engine::PreferenceTransaction fill(*store);
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(store->SetString("key" + std::to_string(i), std::string(100, 'v')));
        ASSERT_TRUE(fill.Commit());
      }
      {  // Checkpoint the WAL into the file so the damage lands in real pages.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
      }
      std::ifstream in(file, std::ios::binary);
      damagedBytes.assign(std::istreambuf_iterator<char>(in), {});
      ASSERT_GT(damagedBytes.size(), 8192u);
      for (size_t i = 4096 + 16; i < 8192; ++i) damagedBytes[i] = static_cast<char>(i * 7);
    }
    // Twice in the same second: the second copy must get its own name.
    for (int round = 1; round <= 2; ++round) {
      { std::ofstream(file, std::ios::binary | std::ios::trunc) << damagedBytes; }
      size_t warnings = engine::Log::Count(engine::LogLevel::Warning);
      auto store = OpenOk();
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), warnings + 1) << "exactly one line";
      EXPECT_FALSE(store->HasKey("key1"));
      auto copies = DamagedCopies();
      ASSERT_EQ(copies.size(), static_cast<size_t>(round));
      for (const fs::path& copy : copies) {
        std::ifstream in(copy, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == damagedBytes) << "changed: " << copy;
      }
      ASSERT_TRUE(store->SetInt("Fresh", round));
      ASSERT_TRUE(store->Flush());
      store.reset();
      EXPECT_EQ(OpenOk()->GetInt("Fresh"), round);
    }
  }
}

TEST_F(PreferenceStoreTest, AFolderThatCannotBeCreatedIsReported) {
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "plainfile") << "x"; }
  StoreResult result;
  EXPECT_EQ(PreferenceStore::Open((dir_ / "plainfile" / "sub").string(), &result), nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot create"), std::string::npos) << result.error;
}

// Another connection, or another process, holds the write lock: the write
// itself fails and says so, the stored value stays, and the next write once
// the lock is gone lands.
TEST_F(PreferenceStoreTest, ALockedDatabaseFailsTheWriteAndTheNextWriteTriesAgain) {
  for (bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess ? "another process" : "another connection");
    fs::remove_all(dir_);
    auto store = OpenOk();
    ASSERT_TRUE(store->SetInt("Waiting", 1));
    static_cast<engine::SqlitePreferenceStore*>(store.get())->SetBusyTimeout(10);
    sqlite3* other = nullptr;
    pid_t holder = -1;
    int toHolder[2], fromHolder[2];
    if (otherProcess) {
      ASSERT_EQ(pipe(toHolder), 0);
      ASSERT_EQ(pipe(fromHolder), 0);
      holder = fork();
      ASSERT_GE(holder, 0);
      if (holder == 0) {
        sqlite3* db = nullptr;
        char byte = 1;
        if (sqlite3_open((dir_ / "prefs.sqlite3").c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
          byte = 0;
        }
        if (write(fromHolder[1], &byte, 1) != 1 || read(toHolder[0], &byte, 1) != 1) _exit(2);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
      }
      char locked = 0;
      ASSERT_EQ(read(fromHolder[0], &locked, 1), 1);
      ASSERT_EQ(locked, 1) << "the other process could not take the lock";
    } else {
      ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
      StoreResult written = store->SetInt("Waiting", 9);
      EXPECT_FALSE(written.ok);
      EXPECT_NE(written.error.find("locked"), std::string::npos) << written.error;
      EXPECT_EQ(store->GetInt("Waiting"), 1) << "a failed write changes nothing";
      engine::PreferenceTransaction save(*store);
      EXPECT_FALSE(save.Began());
      EXPECT_FALSE(save.Commit().ok);
    }
    if (otherProcess) {
      char go = 1;
      ASSERT_EQ(write(toHolder[1], &go, 1), 1);
      int status = 0;
      waitpid(holder, &status, 0);
      for (int fd : {toHolder[0], toHolder[1], fromHolder[0], fromHolder[1]}) close(fd);
    } else {
      sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(other);
    }
    EXPECT_TRUE(store->SetInt("Waiting", 9));
    store.reset();
    EXPECT_EQ(OpenOk()->GetInt("Waiting"), 9);
  }
}

// A write that fails inside a transaction takes the whole transaction with
// it: nothing of it reaches the file or the reads. (A trigger added behind the
// store's back makes SQLite refuse one key.)
TEST_F(PreferenceStoreTest, ATransactionLandsWholeOrNotAtAll) {
  {
    auto store = OpenOk();
    ASSERT_TRUE(store->SetInt("A", 1));
    ASSERT_TRUE(store->SetInt("B", 1));
    {
      engine::PreferenceTransaction save(*store);
      ASSERT_TRUE(save.Began());
      ASSERT_TRUE(store->SetInt("A", 2));
      EXPECT_EQ(store->GetInt("A"), 2) << "visible inside the transaction";
      EXPECT_FALSE(store->Begin().ok) << "no nesting";
    }  // not committed: rolled back
    EXPECT_EQ(store->GetInt("A"), 1);
    EXPECT_FALSE(store->InTransaction());
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER poison BEFORE INSERT ON prefs WHEN NEW.key = 'Poison' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  {
    auto store = OpenOk();
    engine::PreferenceTransaction save(*store);
    ASSERT_TRUE(save.Began());
    ASSERT_TRUE(store->SetInt("A", 2));
    ASSERT_TRUE(store->DeleteKey("B"));
    StoreResult poisoned = store->SetInt("Poison", 1);
    EXPECT_FALSE(poisoned.ok);
    EXPECT_NE(poisoned.error.find("refused"), std::string::npos) << poisoned.error;
    EXPECT_FALSE(store->SetInt("C", 3).ok) << "later writes of a failed transaction are refused";
    EXPECT_EQ(store->GetInt("A"), 1);
    EXPECT_TRUE(store->HasKey("B"));
    EXPECT_FALSE(save.Commit().ok);
    // The store keeps working: the next transaction lands.
    engine::PreferenceTransaction next(*store);
    ASSERT_TRUE(next.Began());
    ASSERT_TRUE(store->SetInt("A", 3));
    ASSERT_TRUE(store->SetInt("C", 3));
    ASSERT_TRUE(next.Commit());
  }
  auto store = OpenOk();
  EXPECT_EQ(store->GetInt("A"), 3);
  EXPECT_EQ(store->GetInt("B"), 1);
  EXPECT_EQ(store->GetInt("C"), 3);
  EXPECT_FALSE(store->HasKey("Poison"));
}

TEST_F(PreferenceStoreTest, AnUnreadableValueIsSetAsideUnderAKeyOfItsOwn) {
  auto store = OpenOk();
  std::string first, second, again;
  ASSERT_TRUE(store->SetAside("SavedData_Modes", "garbage", 1700000000, &first));
  EXPECT_EQ(first, "SavedData_Modes.damaged.1700000000");
  ASSERT_TRUE(store->SetAside("SavedData_Modes", "other garbage", 1700000000, &second));
  EXPECT_EQ(second, "SavedData_Modes.damaged.1700000000.2");
  ASSERT_TRUE(store->SetAside("SavedData_Modes", "garbage", 1700000500, &again));
  EXPECT_EQ(again, first) << "the same text is kept once";
  EXPECT_EQ(store->GetString(second), "other garbage");
  EXPECT_EQ(store->Keys().size(), 2u);

  struct Case {
    const char* key;
    bool ok;
    const char* from;
    int64_t time;
  };
  const Case cases[] = {{"SavedData_Modes.damaged.1700000000", true, "SavedData_Modes", 1700000000},
                        {"SavedData_Modes.damaged.17.3", true, "SavedData_Modes", 17},
                        {"a.damaged.b.damaged.5", true, "a.damaged.b", 5},
                        {"SavedData_Modes", false, "", 0},
                        {".damaged.5", false, "", 0},
                        {"SavedData_Modes.damaged.", false, "", 0},
                        {"SavedData_Modes.damaged.5x", false, "", 0},
                        {"SavedData_Modes.damaged.5.", false, "", 0}};
  for (const Case& c : cases) {
    std::string from;
    int64_t time = 0;
    EXPECT_EQ(PreferenceStore::ParseSetAsideKey(c.key, &from, &time), c.ok) << c.key;
    if (c.ok) {
      EXPECT_EQ(from, c.from);
      EXPECT_EQ(time, c.time);
    }
  }
}

// A FIFO (or a folder) where the database should be: opening would block or
// fail deep inside SQLite. The open refuses at once and touches nothing; the
// installed service falls back to memory with one line.
TEST_F(PreferenceStoreTest, OnlyARegularFileIsOpened) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path file = dir_ / "prefs.sqlite3";
    if (fifo) {
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_directories(file / "inside");
    }
    StoreResult result;
    EXPECT_EQ(PreferenceStore::Open(dir_.string(), &result), nullptr);
    EXPECT_NE(result.error.find("not a regular file"), std::string::npos) << result.error;
    engine::World world;
    const size_t errors = engine::Log::Count(engine::LogLevel::Error);
    engine::PreferenceStoreOptions options;
    options.directory = dir_.string();
    PreferenceStore* installed = &PreferenceStore::Install(world, options);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(world.GetSystem<PreferenceStore>(), installed);
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), errors + 1);
    EXPECT_EQ(installed->Path(), "") << "in memory";
    EXPECT_TRUE(installed->SetInt("K", 1));
    EXPECT_EQ(fifo ? fs::is_fifo(file) : fs::exists(file / "inside"), true) << "left untouched";
    EXPECT_TRUE(DamagedCopies().empty());
  }
}

// A writer in rollback-journal mode (where a WAL cannot live) killed in the
// middle of a large transaction leaves a hot journal. The next open must roll
// it back and read the last committed values.
TEST_F(PreferenceStoreTest, AHotRollbackJournalIsRecovered) {
  fs::create_directories(dir_);
  const fs::path file = dir_ / "prefs.sqlite3";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=DELETE;"
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
                           "INSERT INTO prefs VALUES ('Round', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) _exit(2);
    // A tiny cache makes SQLite spill changed pages into the file before commit.
    sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN; UPDATE prefs SET value = 2 WHERE key = 'Round';", nullptr, nullptr, nullptr);
    for (int i = 0; i < 400; ++i) {
      const std::string row = "INSERT INTO prefs VALUES ('filler" + std::to_string(i) + "', '" + std::string(900, 'f') + "')";
      if (sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
    }
    _exit(0);  // killed before COMMIT: no clean-up, the journal stays hot
  }
  int status = 0;
  waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(fs::exists(dir_ / "prefs.sqlite3-journal")) << "no hot journal was left";
  {
    // What the old start-up check did: a read-only connection cannot recover.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  auto store = OpenOk();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("Round"), 1);
  EXPECT_FALSE(store->HasKey("filler0"));
  EXPECT_TRUE(DamagedCopies().empty());
  EXPECT_TRUE(store->SetInt("Round", 2));
}

// A data folder the game may read but not write: the saved values load, every
// write reports its failure, and the game keeps going. Run in a child that
// drops root's privileges (root ignores file modes); skipped when the folder
// stays writable anyway.
TEST_F(PreferenceStoreTest, AReadOnlyFolderFailsEachWriteAndKeepsTheSavedValues) {
  {
    auto store = OpenOk();
    ASSERT_TRUE(store->SetInt("Saved", 7));
  }
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_ / "prefs.sqlite3", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const testsupport::UnprivilegedRun run = testsupport::RunUnprivileged(
      [&] { return access(dir_.c_str(), W_OK) != 0; },
      [&] {
        std::string lines;
        engine::World world;
        engine::PreferenceStoreOptions options;
        options.directory = dir_.string();
        PreferenceStore* store = &PreferenceStore::Install(world, options);
        lines += "saved=" + std::to_string(store->GetInt("Saved")) + "\n";
        for (int attempt = 0; attempt < 2; ++attempt) {
          StoreResult written = store->SetInt("Saved", 8);
          lines += std::string("write=") + (written.ok ? "ok" : "failed") + "\n";
          lines += "after=" + std::to_string(store->GetInt("Saved")) + "\n";
        }
        return lines;
      });
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(dir_ / "prefs.sqlite3", fs::perms::owner_write, fs::perm_options::add);
  if (run.skipped) GTEST_SKIP() << "cannot make a folder read-only here";
  ASSERT_TRUE(run.finished);
  const std::string& lines = run.output;
  EXPECT_EQ(lines, "saved=7\nwrite=failed\nafter=7\nwrite=failed\nafter=7\n");
  EXPECT_EQ(OpenOk()->GetInt("Saved"), 7);
}

// A child saves rounds in a loop, one transaction each, and reports each
// committed round through a pipe; it is killed at a random moment. Every
// reported round must read back, and the newest round in the file must be
// complete: each transaction is all or nothing.
TEST_F(PreferenceStoreTest, FlushedValuesSurviveAKilledProcess) {
  std::random_device seeder;
  for (int trial = 0; trial < 8; ++trial) {
    const unsigned seed = seeder();
    SCOPED_TRACE("seed " + std::to_string(seed));
    fs::remove_all(dir_);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      auto store = PreferenceStore::Open(dir_.string());
      if (!store) _exit(3);
      for (int32_t round = 1; round < 1000000; ++round) {
        // One transaction per round: a kill never leaves half a round.
        engine::PreferenceTransaction save(*store);
        const bool ok = save.Began() && store->SetInt("Round", round) && store->SetFloat("Half", round * 0.5f) &&
                        store->SetString("Text", std::string(static_cast<size_t>(round % 300), static_cast<char>('a' + round % 26))) &&
                        store->SetInt("Key" + std::to_string(round), round) &&
                        (round == 1 || store->DeleteKey("Key" + std::to_string(round - 1)));
        if (!ok || !save.Commit()) _exit(4);
        if (write(fds[1], &round, sizeof round) != sizeof round) _exit(5);
      }
      _exit(0);
    }
    close(fds[1]);
    int32_t reported = 0;
    ASSERT_EQ(read(fds[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
    std::mt19937 random(seed);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with " << WEXITSTATUS(status);
    int32_t value;
    while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) reported = value;
    close(fds[0]);

    auto store = OpenOk();
    ASSERT_NE(store, nullptr);
    const int32_t round = store->GetInt("Round", -1);
    RecordProperty("killed_after_round_" + std::to_string(trial), round);
    // The child may have committed one more round than it managed to report.
    EXPECT_GE(round, reported);
    EXPECT_LE(round, reported + 1);
    EXPECT_EQ(store->GetFloat("Half"), round * 0.5f);
    EXPECT_EQ(store->GetString("Text"), std::string(static_cast<size_t>(round % 300), static_cast<char>('a' + round % 26)));
    EXPECT_EQ(store->GetInt("Key" + std::to_string(round)), round);
    EXPECT_FALSE(store->HasKey("Key" + std::to_string(round - 1)));
    EXPECT_FALSE(store->HasKey("Key" + std::to_string(round + 1)));
    EXPECT_EQ(DamagedCopies().size(), 0u);
  }
}

}  // namespace
