// Runs a piece of a test as an unprivileged user, for faults that only file
// modes cause (a read-only folder, one that cannot be entered): root ignores
// them, so a child process drops to nobody first. The child runs `body` only
// when `restricted()` holds there (else the test should skip) and sends back
// the text `body` returns.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

struct UnprivilegedRun {
  bool skipped = false;  // no way to drop privileges, or the restriction did not hold
  bool finished = false;  // the child exited normally with `output`
  std::string output;
};

inline UnprivilegedRun RunUnprivileged(const std::function<bool()>& restricted, const std::function<std::string()>& body) {
  UnprivilegedRun run;
  int report[2];
  if (pipe(report) != 0) return run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    close(report[0]);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    if (!restricted()) _exit(77);
    const std::string text = body();
    if (write(report[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
    _exit(0);
  }
  close(report[1]);
  char buffer[512];
  ssize_t n;
  while ((n = read(report[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.skipped = WIFEXITED(status) && WEXITSTATUS(status) == 77;
  run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace testsupport
