#include "ostrel/common/endpoints.h"

#include <cstdlib>

#include "ostrel/common/utf8.h"

namespace ostrel {

std::string address_from_env(std::string_view variable, std::string_view fallback) {
  const char* value = std::getenv(std::string(variable).c_str());
  if (value != nullptr && is_valid_utf8(value)) return value;
  return std::string(fallback);
}

}  // namespace ostrel
