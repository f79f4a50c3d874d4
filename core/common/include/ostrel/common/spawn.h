// Starting a child program: the one fork/exec of every program, so that every child gets the same
// rules (only the descriptors it is given, default signal handling, an end with its parent).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel {

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0] without a "/" is looked up on our search path
  std::vector<std::string> env;   // the child's whole environment, "NAME=value" entries
  std::filesystem::path cwd;      // empty: this process's working directory
  // The child's standard input, output and error; -1: the null device. Every other descriptor of
  // this process stays behind, whether it is marked close-on-exec or not.
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  // The signal the child gets when the thread that started it ends (0: none). Armed before exec,
  // and a child whose parent already ended gives up, so no child outlives a killed service. The
  // thread that calls spawn_process must therefore live (and wait) as long as the child runs.
  int parent_death_signal = SIGTERM;
  // Leads a process group of its own, so that a signal to the group reaches whatever the child
  // starts too (hooks, helpers).
  bool own_group = false;
  // Never our child: started through a middle process in a session of its own, so it outlives
  // us and nobody has to reap it (terminals the user opens). No parent-death signal then.
  bool detached = false;
};

struct SpawnResult {
  pid_t pid = -1;  // the child to wait for; 0 for a detached start
  int error = 0;   // errno of a failed start (fork, working directory, exec)
  bool ok() const { return error == 0; }
};

// Starts the child and returns once it runs the program (or could not). Signal handlers go back to
// their defaults (SIGPIPE included) and the child's signal mask is empty. A program that cannot be
// executed is reported through `error`, never as a child that ends at once.
SpawnResult spawn_process(const SpawnRequest& request);

}  // namespace ostrel
