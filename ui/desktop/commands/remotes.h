// The application's table of repository remotes, and the push of one repository's list to the
// gateway, which keeps its own copy.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/clients.h"
#include "commands/record.h"
#include "ostrel/common/error.h"
#include "ostrel/common/fifo_mutex.h"

namespace ostrel::desktop::commands {

struct RemoteRefPayload {
  std::string name;
  std::vector<std::string> urls;
  bool operator==(const RemoteRefPayload&) const = default;
  static constexpr auto fields() {
    using R = RemoteRefPayload;
    return std::tuple{field("name", &R::name), field("urls", &R::urls)};
  }
};

// Repository id (exactly as stored, untrimmed) -> its remotes in reported order.
struct RepoRemotesState {
  FifoMutex mu;
  std::map<std::string, std::vector<RemoteRefPayload>> entries;
};

// Replaces the id's entry with a copy of the list (lists are never merged); the list back.
std::vector<RemoteRefPayload> remember_repo_remotes(RepoRemotesState& state, const std::string& repo_id,
                                                    std::vector<RemoteRefPayload> remotes);

// The id's list, or nothing when none was stored.
std::optional<std::vector<RemoteRefPayload>> recall_repo_remotes(RepoRemotesState& state, const std::string& repo_id);

// Sends the list to the gateway under the system client's lock; any reply is success. An id that
// is blank does nothing. The error is the text a command would show: "Service was not ready:
// ...", "Missing response message.", or the status text.
Result<> sync_repo_remotes_with_gateway(Clients& clients, const std::string& repo_id,
                                        const std::vector<RemoteRefPayload>& remotes);

}  // namespace ostrel::desktop::commands
