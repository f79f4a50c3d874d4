#include "startup/loggers.h"

#include <mutex>

namespace ostrel::gateway::startup {

std::shared_ptr<spdlog::logger> logger(const std::string& target) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  if (auto existing = spdlog::get(target)) return existing;
  auto base = spdlog::default_logger();
  if (base->name() == target) return base;
  // The registry hands out the filter's level for a name when it initialises a logger, and also
  // resets the formatter of that logger's sinks; a logger without sinks learns the level safely.
  auto probe = std::make_shared<spdlog::logger>(target);
  spdlog::initialize_logger(probe);
  spdlog::drop(target);
  auto made = std::make_shared<spdlog::logger>(target, base->sinks().begin(), base->sinks().end());
  made->set_level(probe->level());
  spdlog::register_logger(made);
  return made;
}

}  // namespace ostrel::gateway::startup
