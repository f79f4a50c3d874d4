// The one way the git service starts git: the shared runner (argument vector, the common
// environment, both output pipes drained together, optional standard input) plus what only the
// git service adds: the trust settings, our credential helper, and certificate pins probed before
// commands that reach the network.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/git_context.h"
#include "base/libgit2.h"
#include "ostrel/git/runner.h"
#include "ostrel/git/ref_names.h"

namespace ostrel::git_core {

// The most of git's standard error that an error text carries (bytes; cut at a character).
inline constexpr std::size_t kGitErrorTextLimit = 2048;

// The refusal of an argument that holds a NUL byte (git would read it cut short).
inline constexpr char kNulInArgumentText[] = "git argument must not contain a NUL byte";

// One pair of types with the shared runner. The service reads `check_pins` and `pin_urls`: probe
// certificate pins first when the command reaches the network (fetch, pull, push, clone,
// ls-remote, submodule update), against the remotes of the repository in `cwd`, and for clone
// against `pin_urls` instead. `keeper` is the service's own. GitResult::error holds the pin
// check's text, the start failure text, or git's standard error (lossy UTF-8, trimmed, bounded to
// kGitErrorTextLimit; may be empty); `started` is false after a pin failure too.
using GitRun = git::GitRun;
using GitResult = git::GitResult;

// Runs git as described; never throws for git's own failures.
GitResult run_git(const GitContext& ctx, const GitRun& run);

// The streaming form, with the same checks and environment: none, with the reason in *error (the
// system's text when git could not be started), when git did not start.
std::unique_ptr<StreamedProcess> start_git_stream(const GitContext& ctx, const GitRun& run, std::string* error);

// Reads, in this process, the configuration a read-only git started in `cwd` would read, into the
// keeper the service's runs share, so that the next read there starts git without reading the
// files first (a repository just opened asks for its history at once). Starts no git: where
// this reading cannot stand in for git's, the run that needs it asks git then. `opened` is the
// repository at `cwd`, open in this thread.
void warm_read_config(const GitContext& ctx, const std::filesystem::path& cwd, git_repository* opened);

// Read-only query in `repo`; standard output as git wrote its bytes.
Result<std::string> run_git_query_bytes(const GitContext& ctx, const std::filesystem::path& repo,
                                        std::vector<std::string> args);

// Read-only query in `repo`; standard output as lossy UTF-8, untrimmed.
Result<std::string> run_git_query_raw(const GitContext& ctx, const std::filesystem::path& repo,
                                      std::vector<std::string> args);
// The same, trimmed of white space at both ends.
Result<std::string> run_git_query(const GitContext& ctx, const std::filesystem::path& repo,
                                  std::vector<std::string> args);
// A command in `repo` whose output is not needed.
Result<> run_git_command(const GitContext& ctx, const std::filesystem::path& repo, std::vector<std::string> args);
// The same, ended at once when `cancelled` answers true (the call was cancelled or timed out).
Result<> run_git_command(const GitContext& ctx, const std::filesystem::path& repo, std::vector<std::string> args,
                         const std::function<bool()>& cancelled);
// A command in `dir` (or the service's working directory) that needs no repository (clone).
Result<> run_git_command_in_dir(const GitContext& ctx, const std::optional<std::filesystem::path>& dir,
                                std::vector<std::string> args);
// A command in `repo` fed `input` on standard input.
Result<> run_git_command_with_input(const GitContext& ctx, const std::filesystem::path& repo,
                                    std::vector<std::string> args, std::string input);

// Name checks and the network test come with the shared runner.
using git::git_reaches_network;
using git::looks_like_option;
using git::refuse_branch_name;
using git::refuse_existing_branch_name;
using git::refuse_existing_remote_name;
using git::refuse_option_name;
using git::refuse_remote_name;
using git::refuse_tag_name;

}  // namespace ostrel::git_core
