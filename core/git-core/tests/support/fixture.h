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
