#include "service/heap.h"

#include <malloc.h>

#include <condition_variable>
#include <mutex>

namespace ostrel::diff_engine::service {

void configure_heap() {
  // A fixed threshold also stops glibc from raising it after each large free, which is what
  // kept multi-megabyte buffers inside the heap.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  ::mallopt(M_ARENA_MAX, 4);
}

void release_free_heap() { ::malloc_trim(0); }

HeapTrimmer::HeapTrimmer(std::function<std::uint64_t()> activity, std::chrono::milliseconds period,
                         std::function<void()> trim) {
  std::uint64_t start = activity();  // read here: work that lands before the thread runs counts
  thread_ = std::jthread([activity = std::move(activity), period, trim = std::move(trim), start](std::stop_token stop) {
    std::mutex mu;
    std::condition_variable_any cv;
    std::uint64_t trimmed_at = start;
    std::uint64_t seen = start;
    std::unique_lock lock(mu);
    while (true) {
      cv.wait_for(lock, stop, period, [] { return false; });
      if (stop.stop_requested()) return;
      std::uint64_t now = activity();
      // Work finished and nothing since the last look: the burst is over.
      if (now == seen && now != trimmed_at) {
        trim();
        trimmed_at = now;
      }
      seen = now;
    }
  });
}

HeapTrimmer::~HeapTrimmer() = default;  // the thread is asked to stop and joined

}  // namespace ostrel::diff_engine::service
