// Test fixtures of the indexer: a real git repository in a temporary folder, git as an oracle,
// and the indexer binary started as a child with its own run directory and token.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::indexer::testing {

namespace fs = std::filesystem;
using ostrel::testing::TempDir;

// git with a fixed identity and no user or system configuration.
inline std::string git(const fs::path& dir, std::vector<std::string> args) {
  std::vector<std::string> argv = {"git", "-c", "user.name=T", "-c", "user.email=t@e", "-c", "init.defaultBranch=main"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = environment_map();
  env["GIT_CONFIG_NOSYSTEM"] = "1";
  env["HOME"] = dir.string();
  env.erase("XDG_CONFIG_HOME");
  auto r = run_process({argv, dir, environment_entries(env), std::nullopt});
  if (r.exit_code != 0) throw std::runtime_error("git failed: " + r.err);
  return r.out;
}

inline void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

inline std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The indexer binary as a child process; killed at scope end.
class IndexerProcess {
 public:
  IndexerProcess(const fs::path& run_dir, const std::map<std::string, std::string>& extra, const fs::path& cwd) {
    auto env = environment_map();
    env["OSTREL_RUN_DIR"] = run_dir.string();
    env["OSTREL_SERVICE_TOKEN"] = "test-token";
    env.erase("OSTREL_INDEXER_PATH");
    env.erase("OSTREL_INDEXER_REPO_ID");
    for (const auto& [k, v] : extra) env[k] = v;
    log_ = run_dir / "indexer.log";
    UniqueFd log(::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    SpawnRequest start;
    start.argv = {OSTREL_INDEXER_BINARY};
    start.env = environment_entries(env);
    start.cwd = cwd;
    start.stdout_fd = log.fd;
    start.stderr_fd = log.fd;
    SpawnResult started = spawn_process(start);
    if (!started.ok()) throw std::runtime_error("indexer did not start");
    pid_ = started.pid;
  }
  ~IndexerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  IndexerProcess(const IndexerProcess&) = delete;
  IndexerProcess& operator=(const IndexerProcess&) = delete;

  // Waits for the exit; -1 when it still runs after `ms`.
  int wait_exit(int ms = 10000) {
    for (int i = 0; i < ms / 20; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(20000);
    }
    return -1;
  }
  std::string log() const {
    std::ifstream in(log_);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  pid_t pid_ = -1;
  fs::path log_;
};

}  // namespace ostrel::indexer::testing
