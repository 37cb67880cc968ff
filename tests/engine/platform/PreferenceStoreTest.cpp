// The SQLite preference store: types, deletes, flushes that survive a killed
// process, a damaged file moved aside, and store errors reaching the caller.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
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
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SqlitePreferenceStore.h"

namespace fs = std::filesystem;
using engine::PreferenceStore;
using engine::StoreResult;

namespace {

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoToStderr(false);
    engine::Log::ClearRecent();
    dir_ = fs::temp_directory_path() / ("sr-prefs-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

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

  fs::path dir_;
};

TEST_F(PreferenceStoreTest, TypedValuesSurviveReopenExactly) {
  const float awkward = std::nextafter(0.1f, 1.0f);
  const std::string text("Zp#8\xC2\xA7Wd!3Kx@Fv with a \0 inside", 31);
  {
    auto store = OpenOk();
    store->SetInt("Int", std::numeric_limits<int32_t>::min());
    store->SetInt("IntMax", std::numeric_limits<int32_t>::max());
    store->SetFloat("Float", awkward);
    store->SetFloat("Whole", 3.0f);
    store->SetString("Text", text);
    store->SetString("Empty", "");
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
  store->SetString("Int", "now text");
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(OpenOk()->GetString("Int"), "now text");
}

TEST_F(PreferenceStoreTest, DeleteOneAndDeleteAll) {
  {
    auto store = OpenOk();
    store->SetInt("A", 1);
    store->SetInt("B", 2);
    store->SetInt("C", 3);
    ASSERT_TRUE(store->Flush());
    store->DeleteKey("B");
    EXPECT_FALSE(store->HasKey("B"));
    ASSERT_TRUE(store->Flush());
  }
  {
    auto store = OpenOk();
    EXPECT_TRUE(store->HasKey("A"));
    EXPECT_FALSE(store->HasKey("B"));
    // Delete everything, then write one key again: the same flush must apply
    // the wipe before the new value.
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("A"));
    store->SetInt("C", 30);
    ASSERT_TRUE(store->Flush());
  }
  auto store = OpenOk();
  EXPECT_FALSE(store->HasKey("A"));
  EXPECT_EQ(store->GetInt("C"), 30);
}

TEST_F(PreferenceStoreTest, ClosingFlushesPendingChanges) {
  { OpenOk()->SetInt("Unflushed", 42); }
  EXPECT_EQ(OpenOk()->GetInt("Unflushed"), 42);
}

TEST_F(PreferenceStoreTest, InMemoryStoreTouchesNoDisk) {
  auto store = PreferenceStore::InMemory();
  ASSERT_NE(store, nullptr);
  store->SetFloat("F", 1.5f);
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
        for (int i = 0; i < 200; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'v'));
        ASSERT_TRUE(store->Flush());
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
      store->SetInt("Fresh", round);
      ASSERT_TRUE(store->Flush());
      store.reset();
      EXPECT_EQ(OpenOk()->GetInt("Fresh"), round);
    }
  }
}

TEST_F(PreferenceStoreTest, ErrorsReachTheCallerAndNothingPendingIsLost) {
  // A folder that cannot be created.
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "plainfile") << "x"; }
  StoreResult result;
  EXPECT_EQ(PreferenceStore::Open((dir_ / "plainfile" / "sub").string(), &result), nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot create"), std::string::npos) << result.error;

  // Another connection holds the write lock: the flush fails, keeps its
  // changes, and succeeds once the lock is gone.
  auto store = OpenOk();
  static_cast<engine::SqlitePreferenceStore*>(store.get())->SetBusyTimeout(10);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("Waiting", 9);
  StoreResult flushed = store->Flush();
  EXPECT_FALSE(flushed.ok);
  EXPECT_NE(flushed.error.find("locked"), std::string::npos) << flushed.error;
  EXPECT_EQ(store->GetInt("Waiting"), 9);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(store->Flush());
  store.reset();
  EXPECT_EQ(OpenOk()->GetInt("Waiting"), 9);
}

// A child writes and flushes in a loop and reports each flushed round through
// a pipe; it is killed at a random moment. Every reported round must read back,
// and the newest round in the file must be complete: each flush is all or
// nothing.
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
        store->SetInt("Round", round);
        store->SetFloat("Half", round * 0.5f);
        store->SetString("Text", std::string(static_cast<size_t>(round % 300), static_cast<char>('a' + round % 26)));
        store->SetInt("Key" + std::to_string(round), round);
        if (round > 1) store->DeleteKey("Key" + std::to_string(round - 1));
        if (!store->Flush()) _exit(4);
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
