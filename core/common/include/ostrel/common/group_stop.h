// Stopping process groups with grace: SIGTERM first, so a program can finish what it writes, and
// SIGKILL to whatever is still running once the grace has passed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

namespace ostrel {

// The caller's own way of learning the groups ended (a reaped leader, a condition, a probe): waits
// until they are gone or `deadline`, whichever comes first, and answers the groups still running.
using AwaitGroupsGone = std::function<std::vector<pid_t>(std::chrono::steady_clock::time_point deadline)>;

// SIGTERM to each group, `await` with a deadline `grace` from now, then SIGKILL to each group it
// answers. Returns the groups that got SIGKILL (empty: all ended within the grace).
std::vector<pid_t> stop_groups(const std::vector<pid_t>& groups, std::chrono::milliseconds grace,
                               const AwaitGroupsGone& await);

}  // namespace ostrel
