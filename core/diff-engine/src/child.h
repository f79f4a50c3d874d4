#pragma once
// Runs a program with an argument vector (never a shell), no standard input, and captures
// its standard output and error.
#include <string>
#include <vector>

namespace ostrel::diff_engine {

struct ChildResult {
  bool started = false;
  std::string start_error;  // why the program could not be started
  int status = 0;           // wait status
  std::string out;
  std::string err;
};

// `extra_env` entries ("NAME=value") are added to the inherited environment.
ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});

// "exit status 1", "signal 9" and the like.
std::string describe_status(int status);

}  // namespace ostrel::diff_engine
