/*
 * Sends the adapter refresh and turns a failed call into an unavailable error with its status
 * text; callers decide whether to report it or pass it to log_warning.
 */
#include "commands/forge/refresh.h"

#include <cstdio>
#include <string>

#include "commands/frame.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::forge {

Result<> refresh_forge_adapters(Clients& clients) {
  gitclient::v1::Empty request;
  auto r = unary_call(*clients.system, &gitclient::v1::SystemService::Stub::RefreshForgeAdapters, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return Error{ErrorCode::kUnavailable, status_text(*f)};
  return success();
}

void log_warning(std::string_view message, std::string_view error) {
  std::string line = "WARN ostrel_app: " + std::string(message) + " error=" + std::string(error) + "\n";
  // Written by length in one call, so percent signs in the text are not treated as formatting.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace ostrel::desktop::commands::forge
