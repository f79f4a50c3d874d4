// A short fan-out inside one call: the same work on a few threads at once, all joined before the
// call goes on. For work that splits into parts the caller waits for (checking stamps, reading
// stretches of commits, walking folders); background work that outlives a call belongs to the
// program's executor (executor.h).
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel {

// The cores this process may run on (its affinity, not every core of the machine); at least 1.
inline std::size_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(k) for every k in [0, parts), each part at once on a thread of its own but part 0,
// which runs on the caller's thread; returns when every part has finished. No part runs when
// `parts` is 0.
template <class Work>
void run_in_parallel(std::size_t parts, Work work) {
  if (parts == 0) return;
  std::vector<std::jthread> threads;
  threads.reserve(parts - 1);
  for (std::size_t k = 1; k < parts; ++k) threads.emplace_back([&work, k] { work(k); });
  work(std::size_t{0});
}  // the threads join here

// Runs `side` on a thread of its own while `main` runs on the caller's thread, and returns once
// both have finished: side's result, then main's. For two different jobs of one call that need
// nothing of each other until both are done.
template <class Side, class Main>
auto run_beside(Side side, Main main) -> std::pair<std::invoke_result_t<Side>, std::invoke_result_t<Main>> {
  std::optional<std::invoke_result_t<Side>> beside;
  std::optional<std::invoke_result_t<Main>> here;
  {
    std::jthread thread([&] { beside.emplace(side()); });
    here.emplace(main());
  }  // the thread joins here
  return {std::move(*beside), std::move(*here)};
}

}  // namespace ostrel
