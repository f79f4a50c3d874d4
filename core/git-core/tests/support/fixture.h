// Test fixtures of the git service: temporary folders and real repositories driven by the git CLI.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::git_core::testing {

// A temporary folder removed with everything in it at scope end. Short path (Unix sockets).
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
};

struct CmdResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments (no shell) in `cwd`, capturing both outputs; `input` goes to stdin.
CmdResult run(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
              const std::string& input = {});

// Runs `git <args>` in `repo` with a fixed identity and no user or system configuration;
// fails the current test when git fails.
std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args,
                const std::string& input = {});

// A fresh repository with branch "main" (not bare) at `dir`.
void init_repo(const std::filesystem::path& dir);

// Writes a file, creating parent folders.
void write(const std::filesystem::path& file, const std::string& content);

// Writes, stages and commits one file; returns the new commit id.
std::string commit_file(const std::filesystem::path& repo, const std::string& rel, const std::string& content,
                        const std::string& message = "change");

}  // namespace ostrel::git_core::testing

namespace ostrel::git_core::testing {

// A program running in the background; stopped (SIGTERM, then SIGKILL) and reaped at scope end.
// Its standard output and standard error go to `log` (when given).
struct ChildProcess {
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
               const std::filesystem::path& log = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Waits up to `ms` for the process to end on its own; its exit status, or -1 when still running.
  int wait_exit(int ms);
  int pid = -1;
  int exit_status = -1;
  bool exited = false;
};

// A loopback TCP port that was free a moment ago.
int free_tcp_port();

// Waits until something accepts TCP connections on 127.0.0.1:port (up to `ms`).
bool wait_for_port(int port, int ms = 10000);

}  // namespace ostrel::git_core::testing
