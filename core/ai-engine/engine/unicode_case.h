// Full Unicode lower-casing of provider ids (ids typed by users may hold any letters).
#pragma once

#include <string>
#include <string_view>

namespace ostrel::ai_engine::engine {

std::string unicode_lower(std::string_view text);

}  // namespace ostrel::ai_engine::engine
