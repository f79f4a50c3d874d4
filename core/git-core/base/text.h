// Text helpers of the git service's readers: signed decimal reading. Line splitting, trimming,
// case folding and ids are shared by every program (ostrel/common/text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/text.h"

namespace ostrel::git_core {

// A signed decimal with an optional leading "+" or "-", nothing else; nullopt on overflow.
std::optional<int64_t> parse_i64(std::string_view s);
std::optional<int32_t> parse_i32(std::string_view s);

}  // namespace ostrel::git_core
