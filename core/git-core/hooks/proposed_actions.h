// Proposed actions: the per-repository streams that carry them to the application, the
// environment health check that proposes them after HEAD moved, and running one that the service
// proposed. Nothing from a repository's rules runs unless the user runs it as a proposed action.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/context.h"
#include "hooks/runs.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::hooks {

// The most unread notifications one stream holds; a further send waits for room.
inline constexpr std::size_t kProposedActionQueueLimit = 100;

// One subscription's queue. The stream's handler takes from it; senders put into it.
class ProposedActionSubscription {
 public:
  // Waits until a notification arrives, the subscription closes, or `deadline` passes.
  std::optional<gitclient::v1::ProposedActionsNotification> next(std::chrono::steady_clock::time_point deadline);
  // Adds one, waiting while the queue is full; false when the subscription closed first.
  bool put(gitclient::v1::ProposedActionsNotification n);
  void close();
  bool closed() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<gitclient::v1::ProposedActionsNotification> queue_;
  bool closed_ = false;
};

// Every open proposed-actions stream of the process, one per repository id, and the actions
// sent to each repository in this process (what RunProposedAction may run besides the rules).
class ProposedActionStreams {
 public:
  // Opens the subscription of `repo_id`, closing the one it replaces.
  std::shared_ptr<ProposedActionSubscription> subscribe(const std::string& repo_id);
  // Removes `sub` when it is still the repository's subscription, and closes it.
  void unsubscribe(const std::string& repo_id, const std::shared_ptr<ProposedActionSubscription>& sub);
  // Delivers `actions` (an empty list too); false without a live subscription.
  bool send(const std::string& repo_id, const std::vector<gitclient::v1::ProposedAction>& actions);
  // The actions sent to `repo_id` so far (newest kept when many).
  std::vector<gitclient::v1::ProposedAction> sent(const std::string& repo_id) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::shared_ptr<ProposedActionSubscription>> subs_;
  std::map<std::string, std::vector<gitclient::v1::ProposedAction>> sent_;
};

// Sends `actions` to the repository's stream, logging when nobody listens.
void send_proposed_actions(ServiceContext& ctx, const std::string& repo_id,
                           const std::vector<gitclient::v1::ProposedAction>& actions);

// After HEAD moved from `before` to `after`: every rule whose trigger matches a changed path is
// proposed (automatic ones too: nothing runs here), followed by the repository's guidance, then
// sent to the repository's stream.
void check_environment_health(ServiceContext& ctx, const std::filesystem::path& repo, const std::string& repo_id,
                              const std::string& before, const std::string& after);

// Sends a new subscriber, in the background and when there is any, what the start-up found a
// killed service had left in the repository (still so), then the repository's current guidance.
void send_initial_guidance(ServiceContext& ctx, const std::filesystem::path& repo, const std::string& repo_id);

// Starts the check on the service's background executor when `enable_hooks` and HEAD moved.
void schedule_environment_health_check(ServiceContext& ctx, bool enable_hooks, const std::filesystem::path& repo,
                                       std::string_view repo_id, std::string_view before, std::string_view after);

struct CommandOutput {
  std::string out;
  std::string err;
};

// Runs a command line without a shell (program before the first space, the rest split at white
// space) in `repo`, under a time limit and with its output capped. Errors: "Failed to execute:
// <why>" or "Command failed: <status>\nStdout: <out>\nStderr: <err>".
Result<CommandOutput> spawn_background_command(const std::filesystem::path& repo, const std::string& line,
                                               const RunLimits& limits = {});

// The command line `action` may run in the repository: the request's `run` must equal what the
// service proposes now under that name (a current rule, else the current guidance, else an action
// sent to the stream);
// FAILED_PRECONDITION otherwise.
Result<std::string> proposed_command(ServiceContext& ctx, const std::filesystem::path& repo, const std::string& repo_id,
                                     const gitclient::v1::ProposedAction& action);

// Log text of a command line with the user-info of every URL in it removed.
std::string redact_command_line(std::string_view line);

}  // namespace ostrel::git_core::hooks
