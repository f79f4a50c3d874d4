// Small argument and reply shapes the rewrite and conflict commands share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/frame.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::rewrite {

// An optional list of texts: absent or null is the empty list.
inline Result<std::vector<std::string>> optional_text_list(const CommandRequest& req, std::string_view key) {
  auto list = Args(req.args, req.name).optional_value<std::vector<std::string>>(key);
  if (!list) return list.error();
  return std::move(*list).value_or(std::vector<std::string>{});
}

// The operation result object {"message": text} of a SyncResponse.
inline Json message_object(const ::gitclient::v1::SyncResponse& reply) { return Json{{"message", reply.message()}}; }

}  // namespace ostrel::desktop::commands::rewrite
