// The file-watching layer on Linux: recursive watches over inotify with the four operations the
// indexer needs (create with a callback, watch, unwatch, drop). Events go to the callback on the
// layer's own delivery thread. Lost events are never silent: a queue overflow rescans the roots
// against the layer's record, and a root that inotify cannot cover is polled instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"
#include "watch/event.h"
#include "watch/tree_record.h"

namespace ostrel::indexer::watch {

struct LayerOptions {
  // Test seam: adding a watch beyond this many fails exactly as the kernel's ENOSPC does.
  std::optional<std::size_t> max_watches;
  // Test seam: behave as if no inotify instance could be had (EMFILE).
  bool no_instance = false;
  std::chrono::milliseconds poll_interval{2000};
};

class InotifyLayer {
 public:
  using Callback = std::function<void(Result<Event>)>;

  explicit InotifyLayer(Callback callback, LayerOptions options = {});
  ~InotifyLayer();  // ends every watch and joins the delivery thread
  InotifyLayer(const InotifyLayer&) = delete;
  InotifyLayer& operator=(const InotifyLayer&) = delete;

  // Watches `root` and every folder below it (new folders as they appear). A root that is
  // already watched stays as it is.
  Result<> watch(const std::filesystem::path& root);
  // NOT_FOUND "path is not watched: <root>" for a path that is not a watched root.
  Result<> unwatch(const std::filesystem::path& root);

  bool polling(const std::filesystem::path& root) const;

 private:
  struct Root {
    bool polling = false;
    TreeRecord record;
  };

  void run(std::stop_token stop);
  void wake();
  std::string root_of(const std::string& path) const;
  // Adds watches for every folder below `dir` and returns what it found; a failure like ENOSPC
  // turns the root to polling.
  TreeRecord add_tree(const std::string& root, const std::string& dir);
  void start_polling(const std::string& root, int err);
  void drop_watches_below(const std::string& dir);
  void handle_buffer(const char* buf, std::size_t len, std::vector<Event>& out);
  void rescan(const std::string& root, std::vector<Event>& out);
  void deliver(std::vector<Event>& events);

  Callback callback_;
  LayerOptions options_;
  UniqueFd fd_;
  UniqueFd wake_fd_;
  int instance_error_ = 0;
  mutable std::mutex mu_;
  std::map<std::string, Root> roots_;
  std::unordered_map<int, std::string> wd_dir_;
  std::unordered_map<std::string, int> dir_wd_;
  std::jthread thread_;
};

}  // namespace ostrel::indexer::watch
