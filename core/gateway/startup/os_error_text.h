// How the gateway writes a system error in its logs and start-up errors:
// "No such file or directory (os error 2)".
#pragma once

#include <string>

namespace ostrel::gateway::startup {

std::string os_error_text(int err);

}  // namespace ostrel::gateway::startup
