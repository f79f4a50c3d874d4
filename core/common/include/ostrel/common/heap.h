// How a long-running service's heap is laid out.
#pragma once

#include <malloc.h>

namespace ostrel {

// Bounds the allocator's per-thread heaps to a few, shared by every thread. Each thread that
// allocates otherwise gets a heap of its own (up to eight per core), and memory freed there stays
// in it, partly used pages and all, after a burst of calls has ended: a service back at rest would
// keep hundreds of MiB that giving back free pages does not return. Called before the first
// thread starts.
inline void bound_heap_arenas() { ::mallopt(M_ARENA_MAX, 2); }

}  // namespace ostrel
