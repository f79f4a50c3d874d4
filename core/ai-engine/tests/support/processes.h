// Programs under test started as child processes: the real credential service and the engine,
// each on a free loopback port, killed and reaped at scope end.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/common/process.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::ai_engine::testing {

class Child {
 public:
  // `extra_env`: "NAME=value" sets, a bare "NAME" removes. Standard output and error go to `log`.
  Child(std::vector<std::string> argv, const std::vector<std::string>& extra_env, const std::filesystem::path& log) {
    auto env = environment_map();
    for (const auto& x : extra_env) {
      auto eq = x.find('=');
      if (eq == std::string::npos) env.erase(x);
      else env[x.substr(0, eq)] = x.substr(eq + 1);
    }
    auto entries = environment_entries(env);
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : entries) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc = posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Waits for the child to end by itself: its exit status, or -1.
  int wait() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace ostrel::ai_engine::testing
