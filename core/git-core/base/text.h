// Text helpers of the git service's readers: line splitting and signed decimal reading. Trimming,
// case folding and ids are shared by every program (ostrel/common/text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core {

// Splits at "\n", dropping one "\r" before it; a final empty piece after a trailing "\n" is
// not produced.
std::vector<std::string_view> split_lines(std::string_view s);

// A signed decimal with an optional leading "+" or "-", nothing else; nullopt on overflow.
std::optional<int64_t> parse_i64(std::string_view s);
std::optional<int32_t> parse_i32(std::string_view s);

}  // namespace ostrel::git_core
