#include "ostrel/common/group_stop.h"

#include <signal.h>

namespace ostrel {

std::vector<pid_t> stop_groups(const std::vector<pid_t>& groups, std::chrono::milliseconds grace,
                               const AwaitGroupsGone& await) {
  // A group id of 0 or 1 would signal our own group or every process we may signal.
  auto signal_all = [](const std::vector<pid_t>& gs, int sig) {
    for (pid_t g : gs)
      if (g > 1) ::kill(-g, sig);
  };
  if (groups.empty()) return {};
  signal_all(groups, SIGTERM);
  std::vector<pid_t> left = await(std::chrono::steady_clock::now() + grace);
  signal_all(left, SIGKILL);
  return left;
}

}  // namespace ostrel
