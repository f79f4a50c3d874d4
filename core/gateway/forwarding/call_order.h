// The order in which forwarded calls reach a backend. Reads go straight through; a call that
// changes something waits only for the earlier changing calls of the same repository, so a long
// clone or fetch holds up neither reads nor other repositories, while one repository's writes
// still arrive in the order the callers sent them.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ostrel/common/executor.h"
#include "ostrel/common/rpc/call_order.h"

namespace ostrel::gateway::forwarding {

// The read and repository rules are the ones the application's clients follow too.
using ::ostrel::is_read_method;
using ::ostrel::repository_field;
using ::ostrel::repository_key;

// One waiting line per key: a caller enters and is started once every earlier caller of the same
// key has left, in arrival order. Keys without callers take no room.
class OrderedLines {
 public:
  // Called with true when the caller's turn comes, or with false when the lines are stopping.
  using Start = std::function<void(bool admitted)>;

  // `runner` starts the waiting callers whose turn comes when another leaves, so a start never
  // runs inside the leaving caller's own frame. It must outlive the lines' use.
  explicit OrderedLines(TaskExecutor& runner) : runner_(runner) {}

  // Starts `start` here and now when the key is free; else queues it.
  void enter(const std::string& key, Start start);
  // Hands the key to its next caller, or frees it.
  void leave(const std::string& key);

  // Callers queued or holding a key (for tests).
  std::size_t busy_keys() const;

 private:
  TaskExecutor& runner_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, std::deque<Start>> lines_;  // present while the key is held
};

}  // namespace ostrel::gateway::forwarding
