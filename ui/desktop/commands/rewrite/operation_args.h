// An argument shape the rewrite and conflict commands share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/frame.h"

namespace ostrel::desktop::commands::rewrite {

// An optional list of texts: absent or null is the empty list.
inline Result<std::vector<std::string>> optional_text_list(const CommandRequest& req, std::string_view key) {
  auto list = Args(req.args, req.name).optional_value<std::vector<std::string>>(key);
  if (!list) return list.error();
  return std::move(*list).value_or(std::vector<std::string>{});
}

}  // namespace ostrel::desktop::commands::rewrite
