// Text helpers the gateway's settings readers share.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::gateway::startup {

// True for the characters with the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// `s` without leading and trailing Unicode white space. `s` must be valid UTF-8.
std::string trim_unicode(std::string_view s);

// Lower-cases ASCII letters; other characters are kept.
std::string ascii_lower(std::string_view s);

}  // namespace ostrel::gateway::startup
