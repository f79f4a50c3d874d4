// The watcher thread "ostrel-indexer-watch": it owns the watch layer, watches the start-up roots
// and then obeys Watch and Unwatch commands; every event goes into the event queue.
#pragma once

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "queues/channels.h"
#include "watch/event.h"
#include "watch/inotify.h"

namespace ostrel::indexer::watch {

using EventQueue = queues::Queue<Event>;
using CommandQueue = queues::Queue<Command>;

class Watcher {
 public:
  // Starts the thread; `roots` are made canonical, missing ones and repeats dropped.
  Watcher(std::shared_ptr<EventQueue> events, std::vector<std::filesystem::path> roots, LayerOptions options = {});
  ~Watcher();  // closes the command queue and joins the thread
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // The command queue's sending side; sending never waits.
  const std::shared_ptr<CommandQueue>& commands() const { return commands_; }

 private:
  std::shared_ptr<CommandQueue> commands_ = std::make_shared<CommandQueue>();
  std::jthread thread_;
};

// `path`'s canonical form, none when its metadata cannot be read.
std::optional<std::filesystem::path> canonicalize_existing(const std::filesystem::path& path);

}  // namespace ostrel::indexer::watch
