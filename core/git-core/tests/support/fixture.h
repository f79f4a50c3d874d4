// Test fixtures of the git service: temporary folders and real repositories driven by the git CLI.
#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/repository_service.h"
#include "context/context.h"
#include "ostrel/common/testing/temp_dir.h"
#include "test_area.h"

namespace ostrel::git_core::testing {

using TempDir = ::ostrel::testing::TempDir;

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
std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args, const std::string& input = {});
// The same git, whose failure is an answer too.
CmdResult git_result(const std::filesystem::path& repo, const std::vector<std::string>& args,
                     const std::string& input = {});

// A fresh repository with branch "main" (not bare) at `dir`.
void init_repo(const std::filesystem::path& dir);

// Writes a file, creating parent folders.
void write(const std::filesystem::path& file, const std::string& content);

// A file's contents; empty when it cannot be read.
std::string slurp(const std::filesystem::path& file);

// `s` without the line breaks and spaces at its end, as git output is compared.
std::string trimmed(std::string s);

// The non-empty lines of git's output, split as the services split it.
std::vector<std::string> nonempty_lines(const std::string& s);

// Writes, stages and commits one file; returns the new commit id.
std::string commit_file(const std::filesystem::path& repo, const std::string& rel, const std::string& content,
                        const std::string& message = "change");

// The one answer of an operation that finishes in one step: done, its first and last step, at
// `phase`, fully along, without an error.
void expect_finished_in_one_step(const gitclient::v1::OperationProgress& progress, const std::string& phase);

// An empty file that stands for the user's global git configuration. Never /dev/null: git writes
// `config --global` through a lock file renamed over the target, which as root would replace the device.
const std::string& empty_global_config();

// What the test program's own git children and libgit2 see: never the system or the user's git
// configuration (GIT_CONFIG_NOSYSTEM, GIT_CONFIG_GLOBAL=empty_global_config()), plus what a test program adds.
class GitEnvironment {
 public:
  GitEnvironment& own_home();                                          // HOME at an empty folder of its own
  GitEnvironment& set(std::string_view name, std::string_view value);  // e.g. a fixed identity
  GitEnvironment& test_identity();                        // "Test Author" and "Test Committer" for every commit
  GitEnvironment& fixed_dates();                          // author and committer dates fixed, so commit ids repeat
  GitEnvironment& unset(std::vector<std::string> names);  // variables no test may inherit
  GitEnvironment& own_repository();                       // no GIT_DIR, GIT_WORK_TREE or GIT_INDEX_FILE from the caller
  GitEnvironment& no_editor();  // git's editor returns at once, keeping the message it was given
  // Sets it up for the tests of the folder whose file calls it (and no other folder's), before
  // their first test: `const auto kHooksEnv = GitEnvironment()...add();` at namespace scope.
  test_area::FolderSetUp add(std::source_location where = std::source_location::current()) const;

 private:
  bool own_home_ = false;
  std::vector<std::pair<std::string, std::string>> set_;
  std::vector<std::string> unset_;
};

// The service and its context, which keep their files in `run_dir`.
struct ServiceFixture {
  ServiceFixture();
  TempDir run_dir;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
};

// The service over one fresh repository: `repo` is "r" in `dir`, on branch main and without
// commits. Derived fixtures fill the repository and register it last
// (`id = register_repo(ctx, repo)`), so the registration sees it finished.
struct RepoFixture : ServiceFixture {
  RepoFixture();
  TempDir dir;
  std::filesystem::path repo;
  std::string id;
};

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

}  // namespace ostrel::git_core::testing
