/*
 * Runs SQL on a database file and can hold its write lock from a forked child. Over two pipes, the
 * child reports whether it got the lock, then blocks until Release sends a byte. The constructor
 * waits for that report, so Holding is settled once it returns.
 */
#include "RawDatabase.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

RawConnection::RawConnection(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    db_ = db;
  } else {
    // SQLite usually hands back a handle even when opening fails, and it must still be closed.
    sqlite3_close(db);
  }
}

RawConnection::~RawConnection() {
  if (db_) sqlite3_close(static_cast<sqlite3*>(db_));
}

bool RawConnection::Exec(const std::string& sql, std::string* error) {
  if (!db_) {
    if (error) *error = "not open";
    return false;
  }
  char* message = nullptr;
  const bool ok = sqlite3_exec(static_cast<sqlite3*>(db_), sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok && error) *error = message ? message : "failed";
  sqlite3_free(message);
  return ok;
}

bool RawExec(const std::string& file, const std::string& sql, std::string* error) {
  RawConnection db(file);
  return db.Exec(sql, error);
}

LockHolder::LockHolder(const std::string& file) {
  int toHolder[2], fromHolder[2];
  if (pipe(toHolder) != 0) return;
  if (pipe(fromHolder) != 0) {
    close(toHolder[0]);
    close(toHolder[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    char byte = 1;
    {
      RawConnection db(file);
      if (!db.Exec("BEGIN IMMEDIATE")) byte = 0;
      if (write(fromHolder[1], &byte, 1) != 1 || read(toHolder[0], &byte, 1) != 1) _exit(2);
      db.Exec("ROLLBACK");
    }
    // The block above has already closed the connection; _exit skips the exit handlers and stdio
    // flushing inherited from the parent.
    _exit(0);
  }
  close(toHolder[0]);
  // With this copy open, the read below could never see end-of-file if the child died before
  // reporting.
  close(fromHolder[1]);
  go_ = toHolder[1];
  char locked = 0;
  holding_ = pid_ > 0 && read(fromHolder[0], &locked, 1) == 1 && locked == 1;
  close(fromHolder[0]);
}

void LockHolder::Release() {
  if (pid_ <= 0) return;
  char go = 1;
  (void)!write(go_, &go, 1);
  close(go_);
  int status = 0;
  // Returns only after the child has exited, so its lock is gone by then.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace testing_support
