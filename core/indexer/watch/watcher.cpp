/*
 * Runs a thread that owns an InotifyLayer, gives it paths to watch and passes its events to the
 * event queue. The constructor prepares the root list before the thread starts; the thread watches
 * those roots first and then reads commands. Callers reach the thread through the command queue,
 * and closing that queue is what ends the loop.
 */
#include "watch/watcher.h"

#include <pthread.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>

namespace ostrel::indexer::watch {

namespace fs = std::filesystem;

std::optional<fs::path> canonicalize_existing(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::error_code ec;
  fs::path c = fs::canonical(path, ec);
  // The path could be read a moment ago, so a failure here returns it as given.
  return ec ? path : c;
}

namespace {

void add_watch_path(InotifyLayer& layer, const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;
  auto r = layer.watch(path);
  if (r) spdlog::info("watching path root={}", path.string());
  else spdlog::warn("unable to watch path root={} err=\"{}\"", path.string(), r.error().message);
}

}  // namespace

Watcher::Watcher(std::shared_ptr<EventQueue> events, std::vector<fs::path> roots, LayerOptions options) {
  std::vector<fs::path> list;
  for (const auto& r : roots) {
    auto c = canonicalize_existing(r);
    if (c && std::find(list.begin(), list.end(), *c) == list.end()) list.push_back(*c);
  }
  // The lambda holds its own copies and shared pointers and does not use `this`.
  thread_ = std::jthread([commands = commands_, events, list, options] {
    pthread_setname_np(pthread_self(), "ostrel-indexer-w");  // the kernel keeps 15 characters
    InotifyLayer layer(
        [events](Result<Event> r) {
          if (!r) {
            spdlog::warn("watcher error err=\"{}\"", r.error().message);
            return;
          }
          spdlog::debug("Filesystem event detected event=\"{}\"", describe(*r));
          if (!events->send(std::move(*r))) spdlog::warn("failed to propagate filesystem event err=\"channel closed\"");
        },
        options);
    for (const auto& root : list) add_watch_path(layer, root);
    while (auto cmd = commands->receive()) {
      if (cmd->kind == CommandKind::kWatch) {
        add_watch_path(layer, cmd->path);
      } else if (auto r = layer.unwatch(cmd->path); r) {
        spdlog::info("stopped watching path root={}", cmd->path.string());
      } else {
        spdlog::warn("unable to unwatch path root={} err=\"{}\"", cmd->path.string(), r.error().message);
      }
      // Set after a failed command too: it means handled, not succeeded.
      if (cmd->done) cmd->done->set_value();
    }
  });
}

Watcher::~Watcher() {
  // Must come before the join: the loop waits in receive and does not look at the jthread's stop
  // token.
  commands_->close();
  if (thread_.joinable()) thread_.join();
}

}  // namespace ostrel::indexer::watch
