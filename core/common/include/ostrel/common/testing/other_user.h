// Acting as another local user in a test: a forked child that takes a spare uid (tests run as
// root in CI) and does one thing there, so what it plants is really theirs.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "ostrel/common/testing/foreign_listener.h"

namespace ostrel::testing {

// True when this process may take another uid (root); tests skip otherwise.
inline bool can_act_as_other_user() { return ::geteuid() == 0; }

// Runs `act` as kSpareUid in a child process; whether it could take the uid and `act` said yes.
inline bool as_other_user(const std::function<bool()>& act) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kSpareUid) != 0 || ::setuid(kSpareUid) != 0) ::_exit(2);
    ::_exit(act() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ostrel::testing
