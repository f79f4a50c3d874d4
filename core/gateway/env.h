// How the gateway reads its environment variables.
#pragma once

#include <optional>
#include <string>

namespace ostrel::gateway {

// A flag variable counts as set when it exists with a value that is valid UTF-8, even empty.
bool env_flag(const char* name);

// The variable's value when it exists and is valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace ostrel::gateway
