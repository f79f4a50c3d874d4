// A `git daemon` serving one folder on a free loopback port with pushes allowed, for git://
// remotes in tests and benchmarks; stopped with its process group at scope end.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/ports.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::testing {

class GitDaemon {
 public:
  // Ready once `probe` (a repository under `base`) answers a listing.
  GitDaemon(const std::filesystem::path& base, const std::string& probe)
      : port_(::ostrel::testing::free_loopback_port()) {
    SpawnRequest daemon;
    daemon.argv = {"git",
                   "daemon",
                   "--reuseaddr",
                   "--listen=127.0.0.1",
                   "--port=" + std::to_string(port_),
                   "--base-path=" + base.string(),
                   "--export-all",
                   "--enable=receive-pack",
                   base.string()};
    daemon.env = environment_entries(environment_map());
    daemon.stderr_fd = STDERR_FILENO;
    daemon.own_group = true;
    SpawnResult started = spawn_process(daemon);
    if (!started.ok()) throw std::runtime_error("git daemon did not start");
    pid_ = started.pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (run({"git", "ls-remote", url(probe)}).status == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    throw std::runtime_error("git daemon did not answer");
  }
  ~GitDaemon() { stop(); }
  GitDaemon(const GitDaemon&) = delete;
  GitDaemon& operator=(const GitDaemon&) = delete;

  std::string url(const std::string& name) const { return "git://127.0.0.1:" + std::to_string(port_) + "/" + name; }

 private:
  void stop() {
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  int port_;
  pid_t pid_ = -1;
};

}  // namespace ostrel::git_core::testing
