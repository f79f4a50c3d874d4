// The shared states of the commands, in one plain struct that start-up fills once.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/bridge.h"
#include "commands/record.h"
#include "commands/clients.h"
#include "commands/remotes.h"
#include "ostrel/common/executor.h"
#include "ostrel/common/fifo_mutex.h"
#include "ostrel/formats/account_writers.h"

namespace ostrel::desktop::commands {

// The workers of the application's command tasks: enough that a few blocked commands (a clone,
// callers waiting for a busy client) leave room for the rest, few enough that a burst of commands
// costs a bounded number of threads.
inline constexpr std::size_t kCommandWorkers = 64;

// One changed file as the interface receives it.
struct StatusChangePayload {
  std::string path;
  std::optional<std::string> from_path;
  std::int32_t change = 0;
  bool staged = false;
  std::optional<bool> tracked;
  std::optional<bool> conflicted;
  std::optional<std::int32_t> additions;
  std::optional<std::int32_t> deletions;
  std::optional<bool> binary;
  bool operator==(const StatusChangePayload&) const = default;
  static constexpr auto fields() {
    using R = StatusChangePayload;
    return std::tuple{field("path", &R::path),
                      omitted_when_absent("fromPath", &R::from_path),
                      field("change", &R::change),
                      field("staged", &R::staged),
                      omitted_when_absent("tracked", &R::tracked),
                      omitted_when_absent("conflicted", &R::conflicted),
                      omitted_when_absent("additions", &R::additions),
                      omitted_when_absent("deletions", &R::deletions),
                      omitted_when_absent("binary", &R::binary)};
  }
};

// Path -> every record of that path, each list in a fixed order.
using ChangeSet = std::map<std::string, std::vector<StatusChangePayload>>;

// Repository id -> the change set last handed to the interface.
struct StatusEventCache {
  FifoMutex mu;
  std::map<std::string, ChangeSet> entries;
};

// The running task of each push stream with what it streams; each slot behind its own lock,
// the task slot taken before the identifier slot.
struct SubscriptionState {
  FifoMutex status_task_mu;
  std::optional<TaskHandle> status_task;
  FifoMutex status_repo_id_mu;
  std::optional<std::string> status_repo_id;
  FifoMutex history_task_mu;
  std::optional<TaskHandle> history_task;
  FifoMutex history_key_mu;
  std::optional<std::string> history_key;
  FifoMutex proposed_actions_task_mu;
  std::optional<TaskHandle> proposed_actions_task;
  FifoMutex proposed_actions_repo_id_mu;
  std::optional<std::string> proposed_actions_repo_id;
  // The arguments of each kind's latest accepted subscription (command name -> arguments), so the
  // streams can be opened again once a restarted gateway answers.
  std::mutex opened_mu;
  std::map<std::string, Json, std::less<>> opened;
};

struct AppState {
  Clients clients;
  SubscriptionState subs;
  RepoRemotesState remotes;
  StatusEventCache status_cache;
  formats::AccountFileLocks account_files;  // taken by every load-change-save of the two account files
  std::mutex keys_file;                     // the signing keys file's load-change-save
  std::mutex mcp_host_files;                // agent host registrations, each a read-merge-write of a host's file
  EventSink* events = nullptr;
  TaskExecutor* tasks = nullptr;    // command tasks
  TaskExecutor* streams = nullptr;  // push-stream tasks, which end only when stopped or broken
};

}  // namespace ostrel::desktop::commands
