/*
 * Turns kernel inotify events, or periodic scans where inotify cannot be used, into Event values
 * handed to one callback. Callers add and remove roots under mu_, while a single delivery thread
 * sleeps in poll, decodes what arrives into a local list, and calls back after releasing the lock.
 * Each root keeps a record of its entries that is updated as events are decoded, so a rescan after
 * an overflow or on a poll tick reports just the difference. wd_dir_ and dir_wd_ mirror each other
 * and must change together. The helpers that touch these maps don't lock; their caller must
 * already hold mu_.
 */
#include "watch/inotify.h"

#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "ostrel/common/inotify.h"

namespace ostrel::indexer::watch {

namespace fs = std::filesystem;

namespace {

// Never open, access or close: every reader of the tree (git status included) would flood us.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Strictly below: a folder is not under itself. The slash test keeps siblings apart, so "/a/bc" is
// not under "/a/b", while "/a/b/c" is.
bool under(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

std::string max_user_watches() {
  std::ifstream in("/proc/sys/fs/inotify/max_user_watches");
  std::string v;
  in >> v;
  return v.empty() ? "unknown" : v;
}

}  // namespace

InotifyLayer::InotifyLayer(Callback callback, LayerOptions options)
    : callback_(std::move(callback)), options_(options) {
  if (options_.no_instance) {
    instance_error_ = EMFILE;
  } else {
    // A failure here is not fatal: errno is kept, and watch() passes it on when it sets a root to
    // polling.
    fd_ = open_inotify();
    if (fd_.fd < 0) instance_error_ = errno;
  }
  wake_fd_.fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Started last, because run() uses both descriptors and the options at once.
  thread_ = std::jthread([this](std::stop_token st) { run(st); });
}

InotifyLayer::~InotifyLayer() {
  // The stop request must come before the wake. The thread may sleep in poll without a timeout,
  // and if woken first it could find no stop request and go back to sleep, leaving join waiting.
  thread_.request_stop();
  wake();
  if (thread_.joinable()) thread_.join();
}

void InotifyLayer::wake() {
  std::uint64_t one = 1;
  (void)!::write(wake_fd_.fd, &one, sizeof one);
}

bool InotifyLayer::polling(const fs::path& root) const {
  std::lock_guard lock(mu_);
  auto it = roots_.find(root.native());
  return it != roots_.end() && it->second.polling;
}

// Roots may nest, so the longest match wins: with roots /a and /a/b, the path /a/b/c belongs to
// /a/b. Returns an empty string when no root covers the path.
std::string InotifyLayer::root_of(const std::string& path) const {
  std::string best;
  for (const auto& [root, r] : roots_) {
    if ((path == root || under(path, root)) && root.size() > best.size()) best = root;
  }
  return best;
}

// One-way switch for a root: nothing here turns polling off again short of unwatching. Repeated
// calls return early, so the warning is logged once per root. The error only selects which limit
// the warning names.
void InotifyLayer::start_polling(const std::string& root, int err) {
  Root& r = roots_[root];
  if (r.polling) return;
  r.polling = true;
  drop_watches_below(root);
  if (err == EMFILE) {
    spdlog::warn(
        "no inotify instance available (fs.inotify.max_user_instances = {}); polling {} every {} ms instead",
        [] {
          std::ifstream in("/proc/sys/fs/inotify/max_user_instances");
          std::string v;
          in >> v;
          return v.empty() ? std::string("unknown") : v;
        }(),
        root, options_.poll_interval.count());
  } else {
    spdlog::warn("inotify watch limit reached (fs.inotify.max_user_watches = {}); polling {} every {} ms instead",
                 options_.max_watches ? std::to_string(*options_.max_watches) : max_user_watches(), root,
                 options_.poll_interval.count());
  }
}

void InotifyLayer::drop_watches_below(const std::string& dir) {
  for (auto it = dir_wd_.begin(); it != dir_wd_.end();) {
    if (it->first == dir || under(it->first, dir)) {
      // Events already queued for this descriptor, and the IN_IGNORED that removal causes, then
      // find no entry in wd_dir_ and are skipped by handle_buffer.
      if (fd_.fd >= 0) ::inotify_rm_watch(fd_.fd, it->second);
      wd_dir_.erase(it->second);
      it = dir_wd_.erase(it);
    } else {
      ++it;
    }
  }
}

TreeRecord InotifyLayer::add_tree(const std::string& root, const std::string& dir) {
  int failure = 0;
  auto add_dir = [&](const fs::path& d) {
    Root& r = roots_[root];
    if (r.polling || failure) return;
    // Folders that already have a watch are passed over, so a rescan can walk the whole tree and
    // add just the missing ones.
    if (dir_wd_.count(d.native())) return;
    int wd = -1;
    // With max_watches = 1 the first folder is watched; the second finds a size of 1, takes
    // ENOSPC, and ends up in the same branch as a real kernel refusal.
    if (options_.max_watches && wd_dir_.size() >= *options_.max_watches) {
      errno = ENOSPC;
    } else {
      wd = ::inotify_add_watch(fd_.fd, d.c_str(), kMask);
    }
    if (wd < 0) {
      if (errno == ENOSPC || errno == ENOMEM) failure = ENOSPC;
      return;  // a folder that vanished or cannot be read is simply not watched
    }
    wd_dir_[wd] = d.native();
    dir_wd_[d.native()] = wd;
  };
  TreeRecord found = scan_tree(dir, add_dir);
  // Left until the scan has finished, so the returned record covers the tree even when watches ran
  // out halfway, and polling has a full baseline to compare with.
  if (failure) start_polling(root, failure);
  return found;
}

Result<> InotifyLayer::watch(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Error{ErrorCode::kNotFound, path.string() + ": " + std::strerror(errno)};
  // The root is keyed by its exact spelling; unwatch() and polling() must be given the same string
  // to find it.
  std::string root = path.native();
  {
    // Held through the whole scan: events that arrive meanwhile wait in the kernel queue and are
    // decoded once the record is in place.
    std::lock_guard lock(mu_);
    if (roots_.count(root)) return success();
    Root& r = roots_[root];
    if (fd_.fd < 0) {
      start_polling(root, instance_error_);
      r.record = scan_tree(root);
    } else {
      TreeRecord rec = add_tree(root, root);
      // The root folder itself is part of what is watched.
      EntryStat self;
      if (stat_entry(root, &self)) rec[root] = self;
      roots_[root].record = std::move(rec);
    }
  }
  // The thread may be blocked with no timeout because no root was polling; waking it makes it work
  // out the timeout again.
  wake();
  return success();
}

Result<> InotifyLayer::unwatch(const fs::path& path) {
  std::lock_guard lock(mu_);
  auto it = roots_.find(path.native());
  if (it == roots_.end()) return not_found("path is not watched: " + path.string());
  std::string root = it->first;
  // The root goes first so that root_of() sees the remaining ones. Dropping /a while /a/b stays
  // keeps the watch on /a/b/c but removes the one on /a/c.
  roots_.erase(it);
  // Folders that also belong to another (nested) root keep their watches.
  for (auto w = dir_wd_.begin(); w != dir_wd_.end();) {
    if ((w->first == root || under(w->first, root)) && root_of(w->first).empty()) {
      if (fd_.fd >= 0) ::inotify_rm_watch(fd_.fd, w->second);
      wd_dir_.erase(w->second);
      w = dir_wd_.erase(w);
    } else {
      ++w;
    }
  }
  return success();
}

void InotifyLayer::rescan(const std::string& root, std::vector<Event>& out) {
  Root& r = roots_[root];
  // A watched root goes through add_tree, since folders whose creation event was lost still need
  // watches.
  TreeRecord now = r.polling || fd_.fd < 0 ? scan_tree(root) : add_tree(root, root);
  EntryStat self;
  if (stat_entry(root, &self)) now[root] = self;
  for (auto& e : diff_records(r.record, now)) out.push_back(std::move(e));
  roots_[root].record = std::move(now);
}

void InotifyLayer::handle_buffer(const char* buf, std::size_t len, std::vector<Event>& out) {
  bool overflow = false;
  for_each_inotify_event(buf, len, [&](const inotify_event& event) {
    const inotify_event* ev = &event;
    // Tested before the lookup, because the overflow event carries no valid watch descriptor.
    if (ev->mask & IN_Q_OVERFLOW) {
      overflow = true;
      return;
    }
    auto dir_it = wd_dir_.find(ev->wd);
    if (dir_it == wd_dir_.end()) return;
    if (ev->mask & IN_IGNORED) {
      // The kernel has ended this watch. A stale entry would make add_tree skip a folder created
      // again at the same path.
      dir_wd_.erase(dir_it->second);
      wd_dir_.erase(dir_it);
      return;
    }
    // Copied, since adopting or dropping folders below changes wd_dir_ and may invalidate dir_it.
    std::string dir = dir_it->second;
    // Events about the watched folder itself carry no name, so the path is then the folder.
    std::string path = ev->len && ev->name[0] ? dir + "/" + ev->name : dir;
    std::string root = root_of(path);
    if (root.empty()) return;
    Root& r = roots_[root];
    const bool is_dir = ev->mask & IN_ISDIR;
    const SubKind node = is_dir ? SubKind::kFolder : SubKind::kFile;
    // Keeps the record in step with what was reported; otherwise the next rescan would report the
    // same change again.
    auto refresh = [&] {
      EntryStat st;
      if (stat_entry(path, &st)) r.record[path] = st;
      else r.record.erase(path);
    };
    // Only a folder has entries below it; a file costs one erase (git's gc removes thousands).
    auto forget_below = [&] {
      auto self = r.record.find(path);
      bool was_dir = is_dir || (self != r.record.end() && self->second.type == S_IFDIR);
      if (self != r.record.end()) r.record.erase(self);
      if (!was_dir) return;
      for (auto it = r.record.begin(); it != r.record.end();) {
        it = under(it->first, path) ? r.record.erase(it) : std::next(it);
      }
    };
    // A folder that appears gets its own watches at once, and what was made in it before they
    // existed is reported as created.
    auto adopt_folder = [&] {
      TreeRecord found = add_tree(root, path);
      Root& rr = roots_[root];
      for (auto& [p, st] : found) {
        rr.record[p] = st;
        out.push_back(Event{Category::kCreate, st.type == S_IFDIR ? SubKind::kFolder : SubKind::kFile, {p}});
      }
    };
    if (ev->mask & IN_CREATE) {
      out.push_back(Event{Category::kCreate, node, {path}});
      refresh();
      if (is_dir) adopt_folder();
    } else if (ev->mask & IN_MOVED_TO) {
      out.push_back(Event{Category::kModify, SubKind::kName, {path}});
      refresh();
      if (is_dir) adopt_folder();
    } else if (ev->mask & IN_MOVED_FROM) {
      // A rename inside the tree yields two name events, one for the old path and one for the new.
      out.push_back(Event{Category::kModify, SubKind::kName, {path}});
      // Watches follow the folder, not its path, and would keep reporting under the old name. If
      // it moved within the tree, IN_MOVED_TO adds them afresh.
      if (is_dir) drop_watches_below(path);
      forget_below();
    } else if (ev->mask & IN_DELETE) {
      out.push_back(Event{Category::kRemove, node, {path}});
      forget_below();
    } else if (ev->mask & IN_MODIFY) {
      out.push_back(Event{Category::kModify, SubKind::kData, {path}});
      refresh();
    } else if (ev->mask & IN_ATTRIB) {
      out.push_back(Event{Category::kModify, SubKind::kMetadata, {path}});
      refresh();
    } else if ((ev->mask & IN_DELETE_SELF) && path == root) {
      out.push_back(Event{Category::kRemove, SubKind::kFolder, {path}});
      r.record.clear();
    } else if ((ev->mask & IN_MOVE_SELF) && path == root) {
      out.push_back(Event{Category::kModify, SubKind::kName, {path}});
    }
  });
  if (overflow) {
    // Events were lost: report what differs from the record instead.
    for (auto& [root, r] : roots_) {
      if (!r.polling) rescan(root, out);
    }
  }
}

void InotifyLayer::deliver(std::vector<Event>& events) {
  for (auto& e : events) callback_(std::move(e));
  events.clear();
}

void InotifyLayer::run(std::stop_token stop) {
  auto next_poll = std::chrono::steady_clock::now() + options_.poll_interval;
  std::vector<Event> out;
  while (!stop.stop_requested()) {
    bool any_polling;
    {
      std::lock_guard lock(mu_);
      any_polling = false;
      for (auto& [root, r] : roots_) any_polling = any_polling || r.polling;
    }
    // Without a polled root the thread sleeps until an event or a wake. Otherwise it waits out the
    // rest of the interval: 1500 when the tick is 1.5 s away, 0 when it is overdue.
    int timeout = -1;
    if (any_polling) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_poll - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<long>(0, left.count()));
    }
    pollfd fds[2] = {{wake_fd_.fd, POLLIN, 0}, {fd_.fd, POLLIN, 0}};
    int n = ::poll(fds, fd_.fd >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR) {
      callback_(Error{ErrorCode::kInternal, std::string("poll: ") + std::strerror(errno)});
      // Keeps a lasting poll failure from spinning the loop and flooding the callback.
      std::this_thread::sleep_for(options_.poll_interval);
      continue;
    }
    if (fds[0].revents & POLLIN) {
      // Reading resets the eventfd counter, however many wakes piled up; left unread, poll would
      // return at once every time.
      std::uint64_t v;
      (void)!::read(wake_fd_.fd, &v, sizeof v);
    }
    if (fd_.fd >= 0 && (fds[1].revents & POLLIN)) {
      const int err = drain_inotify(fd_.fd, [&](const char* buf, std::size_t len) {
        std::lock_guard lock(mu_);
        handle_buffer(buf, len, out);
      });
      if (err != 0) {
        // A broken instance must not look like a quiet tree: every root polls from now on.
        callback_(Error{ErrorCode::kInternal, std::string("read inotify: ") + std::strerror(err)});
        std::lock_guard lock(mu_);
        for (auto& [root, r] : roots_) start_polling(root, EMFILE);
        // Closed after the loop above, which still needs the descriptor to remove watches. Roots
        // added later find it negative and start out polling.
        fd_.reset();
        instance_error_ = EMFILE;
      }
    }
    if (any_polling && std::chrono::steady_clock::now() >= next_poll) {
      std::lock_guard lock(mu_);
      for (auto& [root, r] : roots_) {
        if (r.polling) rescan(root, out);
      }
      // Counted from the end of the scans, so scans slower than the interval don't run back to
      // back.
      next_poll = std::chrono::steady_clock::now() + options_.poll_interval;
    }
    deliver(out);  // outside the lock: the callback may wait for room
  }
}

std::string describe(const Event& e) {
  // Both tables are indexed by enum value, so their order must match Category and SubKind.
  static const char* cats[] = {"any", "access", "create", "modify", "remove", "other"};
  static const char* subs[] = {"any", "file", "folder", "data", "metadata", "name", "read", "open", "close", "other"};
  std::string s = std::string(cats[static_cast<int>(e.category)]) + "(" + subs[static_cast<int>(e.sub)] + ") [";
  for (std::size_t i = 0; i < e.paths.size(); ++i) s += (i ? ", " : "") + e.paths[i].string();
  return s + "]";
}

}  // namespace ostrel::indexer::watch
