// Small argument and reply shapes the integration commands share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/frame.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::rewrite {

// An optional list of texts: absent or null is the empty list.
inline Result<std::vector<std::string>> optional_text_list(const CommandRequest& req, std::string_view key) {
  auto it = req.args.find(std::string(key));
  if (it == req.args.end() || it->is_null()) return std::vector<std::string>{};
  return Args(req.args, req.name).text_list(key);
}

// The operation result object {"message": text} of a SyncResponse.
inline Json message_object(const ::gitclient::v1::SyncResponse& reply) { return Json{{"message", reply.message()}}; }

}  // namespace ostrel::desktop::commands::rewrite
