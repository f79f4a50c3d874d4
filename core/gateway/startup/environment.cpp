/*
 * Reads environment variables as optional text: an unset name and a value that is not valid UTF-8
 * both come back empty-handed.
 */
#include "startup/environment.h"

#include <cstdlib>

#include "ostrel/base/utf8.h"

namespace ostrel::gateway::startup {

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string value(v);
  if (!is_valid_utf8(value)) return std::nullopt;
  return value;
}

bool env_flag(const char* name) { return env_text(name).has_value(); }

}  // namespace ostrel::gateway::startup
