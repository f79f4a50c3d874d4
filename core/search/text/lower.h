// Unicode lower-casing that remembers where each lowered byte came from, so that match offsets
// found in the lowered text can be given as offsets into the text as sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::search::text {

struct LoweredText {
  std::string text;
  // origin[i]: the byte offset in the source of the character that produced text[i]; one more
  // entry at the end holds the source length.
  std::vector<std::uint32_t> origin;
};

// Full Unicode lower-case mapping, character by character; invalid UTF-8 bytes are kept as they are.
LoweredText lower_with_origin(std::string_view source);
std::string lower(std::string_view source);

// Non-overlapping occurrences of `needle` in `haystack`, as byte offsets.
std::vector<std::uint32_t> find_all(std::string_view haystack, std::string_view needle);

}  // namespace ostrel::search::text
