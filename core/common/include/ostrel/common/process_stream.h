// A child whose standard output is read as the caller needs it. The child runs ahead only as far
// as the pipe holds and then waits, so a long listing can rest between requests and go on where
// it stopped, at the cost of the part that is read.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "ostrel/common/process.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {

class StreamedProcess {
 public:
  // Starts `run.argv` with `run.cwd`, `run.env`, the secret-variable rule and the keeper of
  // run_process, through spawn_process; standard input is `run.input`, written whole before this
  // returns (so only for a child that reads all of its input before it writes much), or the null
  // device without it (the time limit, the output limit and `on_output` are not used). The child may rest longer than
  // the thread that started it lives, so it gets no parent-death signal: it ends when it writes to a pipe whose reader
  // is gone (this object, or this process), and with the keeper's group. None, with the system's error number in
  // *start_errno, when the program could not be started.
  static std::unique_ptr<StreamedProcess> start(const ProcessRun& run, int* start_errno);

  StreamedProcess(const StreamedProcess&) = delete;
  StreamedProcess& operator=(const StreamedProcess&) = delete;
  // A child that is still running is killed and reaped: nothing outlives its reader.
  ~StreamedProcess();

  // Appends the next bytes of standard output to `out`, waiting until there is at least one or
  // the output has ended; false at the end (nothing appended). Standard error is drained
  // meanwhile, its last 2 KiB kept.
  bool read(std::string& out);
  // Waits for the child once its output has ended (or ends it first when it has not): the exit
  // code, -1 when it ended by a signal.
  int wait();
  const std::string& error_output() const { return err_; }
  // The child's process id (-1 once reaped).
  pid_t pid() const { return reaped_ ? -1 : pid_; }

 private:
  StreamedProcess() = default;
  pid_t pid_ = -1;
  UniqueFd out_fd_;
  UniqueFd err_fd_;
  bool reaped_ = false;
  int exit_code_ = -1;
  ChildGroupKeeper* keeper_ = nullptr;
  std::string err_;
  void close_fds();
};

}  // namespace ostrel
