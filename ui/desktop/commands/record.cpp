#include "commands/record.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ostrel::desktop::commands {

Json float32_json(float value) {
  if (!std::isfinite(value)) return nullptr;
  // The shortest text of the 32-bit value, read back as a double: the JSON writer then prints
  // that double's own shortest text, which is the same digits.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

std::string compact_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string indented_text(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace ostrel::desktop::commands
