/*
 * Keeps the table of remotes by repository id and sends one repository's list to the gateway.
 * Storing and recalling hold the table's lock only while they copy, so the gateway call works on
 * the caller's own list without that lock.
 */
#include "commands/remotes.h"

#include <mutex>

#include "commands/frame.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands {

std::vector<RemoteRefPayload> remember_repo_remotes(RepoRemotesState& state, const std::string& repo_id,
                                                    std::vector<RemoteRefPayload> remotes) {
  std::lock_guard lock(state.mu);
  // The table gets a copy, and the caller gets the argument back for further use.
  state.entries.insert_or_assign(repo_id, remotes);
  return remotes;
}

std::optional<std::vector<RemoteRefPayload>> recall_repo_remotes(RepoRemotesState& state, const std::string& repo_id) {
  std::lock_guard lock(state.mu);
  auto it = state.entries.find(repo_id);
  if (it == state.entries.end()) return std::nullopt;
  // Copied while the lock is held, so later edits of the table do not reach the caller.
  return it->second;
}

Result<> sync_repo_remotes_with_gateway(Clients& clients, const std::string& repo_id,
                                        const std::vector<RemoteRefPayload>& remotes) {
  // The trimmed id serves this test only; the request carries the id as given.
  if (trim_unicode_white_space(repo_id).empty()) return success();
  v1::SyncRepoRemotesRequest request;
  request.set_repo_id(repo_id);
  for (const auto& remote : remotes) {
    auto* d = request.add_remotes();
    d->set_name(remote.name);
    for (const auto& url : remote.urls) d->add_urls(url);
  }
  auto r = unary_call(*clients.system, &v1::SystemService::Stub::SyncRepoRemotes, request);
  auto* failure = std::get_if<CallFailure>(&r);
  if (!failure) return success();
  // The frame's own texts go out bare; a status from the gateway in its display form.
  const std::string& message = failure->status.error_message();
  // Both code and text must match: UNKNOWN with "Service was not ready: x" goes out bare, while
  // UNKNOWN with another text goes through status_text.
  bool frame_text =
      (failure->status.error_code() == grpc::StatusCode::UNKNOWN && message.starts_with("Service was not ready: ")) ||
      (failure->status.error_code() == grpc::StatusCode::INTERNAL && message == "Missing response message.");
  return Error{ErrorCode::kUnavailable, frame_text ? message : status_text(*failure)};
}

}  // namespace ostrel::desktop::commands
