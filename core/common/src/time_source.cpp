#include "ostrel/common/time_source.h"

namespace ostrel {

namespace {

class RealTime final : public TimeSource {
 public:
  std::chrono::system_clock::time_point wall_now() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point steady_now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const TimeSource& real_time() {
  static const RealTime time;
  return time;
}

}  // namespace ostrel
