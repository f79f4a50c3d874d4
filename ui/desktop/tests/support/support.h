// Fixtures of the application core's tests: handlers that stand in for commands still to come,
// a harness process driven over pipes, and bundle folders of links.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/dispatcher.h"

namespace ostrel::desktop::test {

// Test-only commands installed after the application's own; none are needed today.
void install_test_handlers(commands::Dispatcher& dispatcher);

std::string env_or_empty(const char* name);

// (path, staged) of each change in the output of `git status --porcelain=v2 -z`: an untracked
// file unstaged, a changed or renamed entry once for each side it differs on.
std::set<std::pair<std::string, bool>> status_entries(const std::string& porcelain_v2_z);

// A file's bytes (empty when it cannot be read), and a file written whole, folders made first.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A harness process with piped standard streams; killed (its group too) and reaped when destroyed.
class HarnessProcess {
 public:
  HarnessProcess(const std::string& program, const std::map<std::string, std::optional<std::string>>& env);
  ~HarnessProcess();
  HarnessProcess(const HarnessProcess&) = delete;
  HarnessProcess& operator=(const HarnessProcess&) = delete;

  void send(const std::string& line);
  void close_input();
  // The next output line, or nothing at the deadline / end of output.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The exit status (waits up to the timeout, then kills).
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::string stderr_text();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string buffer_;
  bool reaped_ = false;
  int status_ = 0;
};

// Processes whose parent is `parent`.
std::vector<pid_t> child_pids(pid_t parent);
// True while `pid` exists and is not a zombie.
bool process_alive(pid_t pid);
// Pids of live processes whose first argument ends in `name` and whose environment holds `marker`.
std::vector<pid_t> find_processes(const std::string& marker);

using Env = std::map<std::string, std::optional<std::string>>;

// Surroundings of a whole stack in a short temporary folder: run folder, home, git settings,
// free loopback ports for the six backends, and a bundle folder of links. Programs not named in
// `programs` link to the stand-in backend.
struct BundleStack {
  explicit BundleStack(const std::map<std::string, std::string>& programs);
  ~BundleStack();
  BundleStack(const BundleStack&) = delete;
  BundleStack& operator=(const BundleStack&) = delete;

  std::filesystem::path dir;
  std::filesystem::path run;
  std::filesystem::path bundle;
  Env env;
  // Live processes started within this stack (they inherit its marker variable).
  std::vector<pid_t> processes() const;
};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace ostrel::desktop::test
