// Test support: the store's database file reached beside the store, as
// another program would — to hold its write lock from another process, to
// plant rows the store never writes, or to make it refuse a key. Only the
// platform tests touch SQLite itself; game-level tests use this.
#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support {

// Runs `sql` on the database at `file` in a connection of its own.
bool RawExec(const std::string& file, const std::string& sql, std::string* error = nullptr);

// A connection of its own, kept open between statements.
class RawConnection {
 public:
  explicit RawConnection(const std::string& file);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  bool IsOpen() const { return db_ != nullptr; }
  bool Exec(const std::string& sql, std::string* error = nullptr);

 private:
  void* db_ = nullptr;
};

// Another process holding the database's write lock until released.
class LockHolder {
 public:
  explicit LockHolder(const std::string& file);
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool Holding() const { return holding_; }
  void Release();

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool holding_ = false;
};

}  // namespace testing_support
