// The engine's heap after work. A diff reads two versions of a file, builds its reply line by
// line, and the transport writes and frees it later; the allocator keeps freed memory in per-thread
// free lists for reuse, so a burst of large diffs on many server threads used to leave hundreds of
// megabytes resident while idle. Large blocks now go straight to the system and back, the number
// of per-thread heaps is capped, and shortly after requests stop what they freed is returned.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace ostrel::diff_engine::service {

// Blocks of 256 KiB and more (file contents, whole replies) are mapped and unmapped one by one
// instead of staying in the heap; at most four heaps for all threads. Called once before serving.
void configure_heap();

// Returns every heap's free pages to the system.
void release_free_heap();

// Returns the heap's free memory to the system (`trim`, by default malloc_trim) once `activity`
// (a count of finished requests) has moved and then stayed still for a whole period.
class HeapTrimmer {
 public:
  HeapTrimmer(std::function<std::uint64_t()> activity, std::chrono::milliseconds period,
              std::function<void()> trim = release_free_heap);
  ~HeapTrimmer();
  HeapTrimmer(const HeapTrimmer&) = delete;
  HeapTrimmer& operator=(const HeapTrimmer&) = delete;

 private:
  std::jthread thread_;
};

}  // namespace ostrel::diff_engine::service
