// A `git daemon` on 127.0.0.1 serving every repository under one folder, pushes allowed, so the
// git:// transport runs a real git at the far end. Stopped (its process group too) at scope end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/common/testing/ports.h"

extern char** environ;

namespace ostrel::desktop::test {

class GitDaemon {
 public:
  explicit GitDaemon(const std::filesystem::path& base) {
    std::vector<std::string> args = {"git", "daemon", "--export-all", "--enable=receive-pack", "--reuseaddr",
                                     "--listen=127.0.0.1", "--port=" + std::to_string(port_),
                                     "--base-path=" + base.string(), base.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its per-connection children go with it
    posix_spawnattr_setpgroup(&attr, 0);
    int rc = ::posix_spawnp(&pid_, "git", &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("git daemon did not start");
    if (!ostrel::testing::wait_for_loopback_port(port_)) {
      stop();
      throw std::runtime_error("git daemon did not listen");
    }
  }
  ~GitDaemon() { stop(); }
  GitDaemon(const GitDaemon&) = delete;
  GitDaemon& operator=(const GitDaemon&) = delete;

  // "git://127.0.0.1:<port>/<path below the base>"
  std::string url(const std::string& path) const { return "git://127.0.0.1:" + std::to_string(port_) + "/" + path; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  int port_ = ostrel::testing::free_loopback_port();
  pid_t pid_ = -1;
};

}  // namespace ostrel::desktop::test
