// How the gateway reads its environment variables: only values that are valid UTF-8 count.
#pragma once

#include <optional>
#include <string>

namespace ostrel::gateway::startup {

// A flag variable counts as set when it exists with a value that is valid UTF-8, even empty.
bool env_flag(const char* name);

// The variable's value when it exists and is valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace ostrel::gateway::startup
