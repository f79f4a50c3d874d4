// The one way every program starts git: an argument vector (never a shell), the common
// environment (no prompts, no editor, literal pathspecs, no optional locks for read-only
// commands), both output pipes drained together, optional standard input; or, in its streaming
// form, standard output read as the caller needs it. A read-only run starts no program that the
// repository's configuration names (repository_programs.h); a transfer that stalls is stopped, and
// a cancelled run ends git's whole process group at once. Callers that reach the network probe
// their certificate pins before calling (git-core does).
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/common/process.h"
#include "ostrel/common/process_stream.h"

struct git_repository;

namespace ostrel::git {

class RepositoryConfigKeeper;

struct GitRun {
  std::vector<std::string> args;     // after "git"
  std::filesystem::path cwd;         // empty: this process's working directory
  std::optional<std::string> input;  // bytes for standard input; none: the null device
  // Read-only commands: GIT_OPTIONAL_LOCKS=0 and "-c core.fsmonitor=false" before the args, and
  // no program that the repository's configuration names (repository_programs.h).
  bool read_only = false;
  // No program that the repository's configuration names, for a command that writes only what
  // a read needs (the index's stat data); read_only implies it.
  bool no_repository_programs = false;
  // Paths from callers are literal (GIT_LITERAL_PATHSPECS=1). Off only for our own patterns.
  bool literal_pathspecs = true;
  // Extra variables applied last: a value sets, none removes (trust settings, credential helper).
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Standard output piece by piece as git writes it; GitResult::out then stays empty.
  std::function<void(std::string_view)> on_output = nullptr;
  // The service's keeper: git leads a process group listed there while it runs (process.h).
  ChildGroupKeeper* keeper = nullptr;
  // Keeps what a read-only run learns of the repository's configuration and submodules between
  // runs (repository_config.h); none: read anew each time, still without starting git.
  RepositoryConfigKeeper* config_keeper = nullptr;
  // The repository git starts in, already open in the calling thread: reading its configuration
  // takes its folders from there instead of opening it a second time. Only for a run started at
  // once; a run kept to be started later, elsewhere, leaves it empty.
  git_repository* opened = nullptr;
  // Asked while git runs: true (the call was cancelled or ran out of time) ends git's process
  // group at once, the remote helpers it started included.
  std::function<bool()> cancelled = nullptr;
  // For runners that probe certificate pins before a command that reaches the network
  // (git-core's): whether to, and the URLs to probe besides the repository's remotes (a clone's
  // source). The shared runner itself reads neither.
  bool check_pins = true;
  std::vector<std::string> pin_urls;
};

struct GitResult {
  bool started = false;  // git ran
  int start_errno = 0;   // why it could not be started
  int exit_code = -1;    // -1 when git died by a signal or did not run
  int term_signal = 0;
  bool cancelled = false;  // ended because `cancelled` answered true
  bool stalled = false;    // ended by the low-speed rule of transfers (kStallLimitVariable)
  std::string out;         // standard output, raw bytes
  std::string err;         // standard error, raw bytes
  // Empty on success; else "failed to execute git command" (or "... with input") when git did
  // not start, git's standard error (lossy UTF-8, Unicode-trimmed; may be empty) when it failed,
  // the system's text when git exited 0 without taking all of its input, kCancelledText or the
  // stall text (stall_text), or the failure of reading the configuration first.
  std::string error;
  bool ok() const { return started && exit_code == 0; }
};

// The fixed options of every diff our code parses, so the user's diff configuration (prefixes,
// colour, external tools, textconv) never changes what we read. Add the context with
// diff_context_option().
inline constexpr std::array<std::string_view, 5> kFixedDiffOptions = {"--no-color", "--no-ext-diff", "--no-textconv",
                                                                      "--src-prefix=a/", "--dst-prefix=b/"};
// "--unified=<lines>".
std::string diff_context_option(int lines);

// The window of the low-speed rule of commands that reach the network: one that moves less than
// one byte a second over it (read or written, in git and the helpers it started; with next to no
// processor time) is stopped. The variable's whole seconds (at least 1), else kDefaultStallLimit.
// http transfers get git's own low-speed limit with the same window; either ending is told with
// the stall text.
inline constexpr char kStallLimitVariable[] = "OSTREL_GIT_STALL_SECONDS";
inline constexpr std::chrono::seconds kDefaultStallLimit{60};
std::chrono::seconds transfer_stall_limit();

// The error of a run ended by its caller.
inline constexpr char kCancelledText[] = "git was stopped: the call was cancelled";
// "The remote sent less than one byte a second for <n> s: git was stopped".
std::string stall_text(std::chrono::seconds limit);

// The environment git runs with: ours without GIT_DIR, GIT_WORK_TREE, GIT_INDEX_FILE and
// GIT_ALTERNATE_OBJECT_DIRECTORIES; GIT_TERMINAL_PROMPT=0, GIT_EDITOR=true,
// GIT_OPTIONAL_LOCKS=0 when read-only, GIT_LITERAL_PATHSPECS=1 unless turned off; run.env last;
// never a secret variable (secret_variables.h), not even from run.env.
std::map<std::string, std::string> git_environment(const GitRun& run);

// "git", then "-c core.fsmonitor=false" when read-only, then run.args.
std::vector<std::string> git_argv(const GitRun& run);

// The process a run starts: git_argv, git_environment, the working directory and keeper, the
// cancellation, and the stall limit for commands that reach the network. A read-only run that
// may start configured programs first reads the configuration (with the run's own global options
// and environment: in this process, repository_config.h, or by asking git where that reading
// cannot stand in) and adds the overrides of repository_program_overrides; a failure to read it
// is this one's.
Result<ProcessRun> git_process(const GitRun& run);

// Runs git as described; never throws for git's own failures.
GitResult run_git(const GitRun& run);

// The streaming form: git started as run_git starts it (`on_output` unused; `input` written whole
// before its output is read), standard output read as the caller needs it (process_stream.h).
// None, with the reason in *error (the system's text when git could not be started), when it did
// not start.
std::unique_ptr<StreamedProcess> start_git_stream(const GitRun& run, std::string* error);

// Read-only query; standard output as lossy UTF-8, untrimmed. INTERNAL with GitResult::error
// ("failed to execute git query" when git did not start).
Result<std::string> run_git_query(GitRun run);
// A command whose output is not needed. INTERNAL with GitResult::error.
Result<> run_git_command(GitRun run);

// True when `name` would read as an option ("-x", "--x"): user-given revisions, branch, tag and
// remote names that do are refused.
inline bool looks_like_option(std::string_view name) { return !name.empty() && name.front() == '-'; }

// Nothing when `name` may be passed as a name; else "<what> must not begin with \"-\"".
std::optional<std::string> refuse_option_name(std::string_view name, std::string_view what);

// Whether git with these arguments reaches the network (fetch, pull, push, clone, ls-remote,
// submodule update, remote update/prune/show, maintenance run --task=prefetch): where certificate
// pins must be probed first.
bool git_reaches_network(const std::vector<std::string>& args);

// The git subcommand in `args` (skipping global options and their values), with its index.
std::string git_subcommand(const std::vector<std::string>& args, std::size_t* index = nullptr);

}  // namespace ostrel::git
