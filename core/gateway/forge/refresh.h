// Rebuilds the registry's kind defaults and host-scoped adapters from the forge variables and the
// stored token credentials. The new entries are built off-lock and swapped in at once; refreshes
// run one at a time.
#pragma once

#include <mutex>

#include "forge/resolution.h"

namespace ostrel::gateway::forge {

class ForgeRefresher {
 public:
  explicit ForgeRefresher(const ForgeRuntime& runtime) : runtime_(runtime) {}
  // Never fails; what cannot be built is logged and left to the sample adapter.
  void refresh();

 private:
  const ForgeRuntime& runtime_;
  std::mutex mu_;
};

}  // namespace ostrel::gateway::forge
