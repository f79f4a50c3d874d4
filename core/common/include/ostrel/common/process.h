// Running a child program to completion: an argument vector (never a shell), optional standard
// input, and both outputs captured together so the child never blocks on a full pipe. The child
// is started by spawn_process (spawn.h): it ends with the thread that runs it, which waits here.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/unique_fd.h"

namespace ostrel {

class ChildGroupKeeper;

// The variable that hands our programs the service token. Only our own programs may see it: a
// child that is not ours (git and whatever git runs, openers, package managers) could call
// every service with it.
inline constexpr char kServiceTokenVariable[] = "OSTREL_SERVICE_TOKEN";

struct ProcessRun {
  std::vector<std::string> argv;                // argv[0] is looked up on the search path
  std::filesystem::path cwd;                    // empty: this process's working directory
  std::optional<std::vector<std::string>> env;  // "NAME=value" entries; none: inherit ours
  std::optional<std::string> input;             // bytes for standard input; none: the null device
  // True only for our own programs: every other child gets no secret variable
  // (secret_variables.h), the service token included.
  bool keeps_service_token = false;
  // Programs that are not ours (hooks, tools, proposed actions) get a time limit: past it the
  // child's process group (the child leads a group of its own then) gets SIGTERM, and SIGKILL
  // after kStopGrace. None: wait as long as it takes.
  std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
  // The most of each output kept (bytes, the tail); 0: all of it.
  std::size_t output_limit = 0;
  // Standard output handed over piece by piece as the child writes it, so the caller can act on
  // the first lines while the child still works; `out` then stays empty.
  std::function<void(std::string_view)> on_output = nullptr;
  // Set by services: the child leads a group of its own, listed with the keeper while it runs, so
  // that whatever it started ends too if the service is killed.
  ChildGroupKeeper* keeper = nullptr;
  // Asked while the child runs (a few times a second): true ends the child's process group at
  // once (SIGKILL), whatever it started included.
  std::function<bool()> cancelled = nullptr;
  // A child that makes too little progress for this long is stalled: its group is ended at once.
  // Too little: over the whole span, in it and every process it started, fewer bytes read and
  // written than the span has seconds, and fewer processor ticks than that. None: no limit.
  std::optional<std::chrono::milliseconds> stall_limit = std::nullopt;
};

// How long a child stopped for its time limit gets between SIGTERM and SIGKILL.
inline constexpr std::chrono::milliseconds kStopGrace{2000};

struct ProcessResult {
  bool started = false;
  int start_errno = 0;  // why the program could not be started
  int exit_code = -1;   // -1 when the child ended by a signal
  int term_signal = 0;
  int input_errno = 0;         // set when the child stopped reading before it had all of its input
  bool timed_out = false;      // stopped for its time limit
  bool cancelled = false;      // ended because `cancelled` answered true
  bool stalled = false;        // ended for its stall limit
  bool out_truncated = false;  // `out` holds only the tail (output_limit)
  bool err_truncated = false;
  std::string out;
  std::string err;
};

// Runs the program and waits for it. The child's environment (inherited or given) holds no secret
// variable (kServiceTokenVariable among them) unless `keeps_service_token` is set. SIGPIPE is ignored in this process
// from the first call on (a child that stops reading must not end us); the child gets the default disposition back.
ProcessResult run_process(const ProcessRun& run);

// How a child of start_child is started besides what its ProcessRun says.
struct ChildOptions {
  bool feeds_input = false;  // a pipe to its standard input when the run has input
  int parent_death_signal = SIGTERM;
  bool own_group = false;
  int output_pipe_bytes = 0;  // the standard output pipe's size; 0: the system's default
};

// A child started for a run, with this process's ends of its pipes.
struct StartedChild {
  pid_t pid = -1;
  int start_errno = 0;  // why it could not be started (then no pid)
  UniqueFd input;       // to its standard input, when fed
  UniqueFd output;      // from its standard output
  UniqueFd errors;      // from its standard error
};

// The one start of run_process and StreamedProcess: the run's environment (or ours) without
// secret variables unless `keeps_service_token`, close-on-exec pipes, spawn_process, and the child
// listed with the run's keeper. SIGPIPE is ignored from the first start on.
StartedChild start_child(const ProcessRun& run, const ChildOptions& options);

// How much the process and everything it started have done so far: bytes read and written and
// processor ticks, summed over the tree (no deeper than 16 levels below `depth`). Equal readings a
// while apart mean nothing moved; a process that is gone, or goes while it is read, adds nothing.
unsigned long long process_tree_activity(pid_t pid, int depth = 0);

// The same two counts apart: bytes read and written, and processor ticks.
struct ProcessTreeActivity {
  unsigned long long bytes = 0;
  unsigned long long ticks = 0;
};
ProcessTreeActivity process_tree_io(pid_t pid, int depth = 0);

// This process's environment as a map, for editing before a run.
std::map<std::string, std::string> environment_map();
// A map back into "NAME=value" entries.
std::vector<std::string> environment_entries(const std::map<std::string, std::string>& env);

}  // namespace ostrel
