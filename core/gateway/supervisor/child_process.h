// Starting a backend program as a child of the gateway and describing how it ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace ostrel::gateway::supervisor {

struct Spawned {
  pid_t pid = -1;
  int error = 0;  // errno of the failed start
};

// Starts `program` without arguments in its own process group, with only the standard streams.
// The child gets SIGTERM when the thread that started it ends (parent-death signal), so the caller
// must stay alive (waiting) as long as the child runs. A program that cannot be executed is
// reported through `error`, not as a child that ends at once.
Spawned spawn_child(const std::filesystem::path& program);

// The program next to the gateway's executable when an entry of that name exists there (following
// links), else the bare name for a PATH search.
std::filesystem::path resolve_service_path(const std::string& name);

// "exit status: 3", "signal: 9 (SIGKILL)", "signal: 6 (SIGABRT) (core dumped)".
std::string describe_wait_status(int status);

}  // namespace ostrel::gateway::supervisor
