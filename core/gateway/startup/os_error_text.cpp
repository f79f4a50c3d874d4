/*
 * Renders an errno value as the system's message followed by its number.
 */
#include "startup/os_error_text.h"

#include <cstring>

namespace ostrel::gateway::startup {

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace ostrel::gateway::startup
