// A `git daemon` on 127.0.0.1 serving every repository under one folder, pushes allowed, so the
// git:// transport runs a real git at the far end. Stopped (its process group too) at scope end.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::desktop::test {

class GitDaemon {
 public:
  explicit GitDaemon(const std::filesystem::path& base) {
    SpawnRequest daemon;
    daemon.argv = {"git",
                   "daemon",
                   "--export-all",
                   "--enable=receive-pack",
                   "--reuseaddr",
                   "--listen=127.0.0.1",
                   "--port=" + std::to_string(port_),
                   "--base-path=" + base.string(),
                   base.string()};
    daemon.env = environment_entries(environment_map());
    daemon.stdout_fd = STDOUT_FILENO;
    daemon.stderr_fd = STDERR_FILENO;
    daemon.own_group = true;  // its per-connection children go with it
    SpawnResult started = spawn_process(daemon);
    if (!started.ok()) throw std::runtime_error("git daemon did not start");
    pid_ = started.pid;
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
