// Small pieces the record writers share: optional values as null or left out.
#pragma once

#include <optional>
#include <string_view>

#include "commands/bridge.h"

namespace ostrel::desktop::commands {

// The value, or null when absent.
template <class T>
Json nullable(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Writes the key only when the value is present.
template <class T>
void put_present(Json& object, std::string_view key, const std::optional<T>& value) {
  if (value) object[std::string(key)] = *value;
}

}  // namespace ostrel::desktop::commands
