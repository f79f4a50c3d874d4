#include "status/warm.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/libgit2.h"
#include "ostrel/common/parallel.h"
#include "status/engine.h"
#include "status/index_tree.h"
#include "status/store.h"

namespace ostrel::git_core::status {

namespace {

// More than this many paths and the record costs more than it saves.
constexpr std::size_t kMaxPaths = 2'000'000;

StatKey key_of(int rc, const struct stat& st) {
  StatKey k;
  if (rc != 0) {
    // Distinguish "missing" from "unreadable" so a permission change is still a difference.
    k.mode = static_cast<uint32_t>(errno);
    return k;
  }
  k.exists = true;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.size = static_cast<uint64_t>(st.st_size);
  k.mode = st.st_mode;
  k.mtime_sec = st.st_mtim.tv_sec;
  k.mtime_nsec = st.st_mtim.tv_nsec;
  k.ctime_sec = st.st_ctim.tv_sec;
  k.ctime_nsec = st.st_ctim.tv_nsec;
  return k;
}

}  // namespace

StatKey stat_key(const std::string& path) {
  struct stat st;
  int rc = ::lstat(path.c_str(), &st);
  return key_of(rc, st);
}

namespace {

// An entry by its name inside an open folder: the kernel looks up one name instead of the whole path.
StatKey stat_key_at(int dir_fd, const char* name) {
  struct stat st;
  int rc = ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW);
  return key_of(rc, st);
}

// A folder itself (never what a symbolic link in its place points to); -1 when it cannot be opened.
int open_folder(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Threads for the walks: the cores this process may run on (not every core of the machine).
unsigned thread_count() { return static_cast<unsigned>(std::clamp<std::size_t>(usable_cores(), 2, 8)); }

// Parallel walk of the working tree: every folder and every entry in it, except `.git`.
class TreeWalk {
 public:
  explicit TreeWalk(std::stop_token stop) : stop_(std::move(stop)) {}

  bool run(const std::string& root, std::vector<WitnessFolder>& out) {
    queue_.push_back(root);
    unsigned n = thread_count();
    std::vector<std::vector<WitnessFolder>> parts(n);
    run_in_parallel(n, [&](std::size_t i) { work(parts[i]); });
    if (failed_) return false;
    for (auto& p : parts) {
      out.insert(out.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
    }
    return true;
  }

 private:
  void work(std::vector<WitnessFolder>& out) {
    for (;;) {
      std::string dir;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return failed_ || !queue_.empty() || busy_ == 0; });
        if (failed_ || queue_.empty()) return;
        dir = std::move(queue_.back());
        queue_.pop_back();
        ++busy_;
      }
      std::vector<std::string> subdirs;
      WitnessFolder folder;
      folder.path = std::move(dir);
      bool ok = scan(folder, subdirs);
      std::size_t found = folder.entries.size() + 1;
      out.push_back(std::move(folder));
      {
        std::lock_guard lock(mu_);
        --busy_;
        count_ += found;
        if (!ok || count_ > kMaxPaths || stop_.stop_requested()) failed_ = true;
        for (auto& s : subdirs) queue_.push_back(std::move(s));
      }
      cv_.notify_all();
    }
  }

  static bool scan(WitnessFolder& folder, std::vector<std::string>& subdirs) {
    int fd = open_folder(folder.path);
    if (fd < 0) return false;
    struct stat st;
    folder.self = key_of(::fstat(fd, &st), st);
    DIR* d = ::fdopendir(fd);
    if (!d) {
      ::close(fd);
      return false;
    }
    bool ok = folder.self.exists && S_ISDIR(folder.self.mode);
    while (dirent* e = ok ? ::readdir(d) : nullptr) {
      const char* name = e->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strcmp(name, ".git") == 0) continue;
      if (e->d_type == DT_DIR) {
        subdirs.push_back(folder.path + "/" + name);
        continue;
      }
      StatKey k = stat_key_at(::dirfd(d), name);
      if (!k.exists) {  // gone while walking: the tree is changing
        ok = false;
        break;
      }
      if (S_ISDIR(k.mode)) {
        subdirs.push_back(folder.path + "/" + name);
      } else {
        folder.entries.emplace_back(name, k);
      }
    }
    ::closedir(d);
    return ok;
  }

  std::stop_token stop_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> queue_;
  int busy_ = 0;
  std::size_t count_ = 0;
  bool failed_ = false;
};

// Whether a recorded folder and every entry recorded in it still have their stat data.
bool folder_holds(const WitnessFolder& f) {
  int fd = open_folder(f.path);
  if (fd < 0) return false;
  struct stat st;
  bool same = key_of(::fstat(fd, &st), st) == f.self;
  for (std::size_t i = 0; same && i < f.entries.size(); ++i) {
    same = stat_key_at(fd, f.entries[i].first.c_str()) == f.entries[i].second;
  }
  ::close(fd);
  return same;
}

std::string home_path(const std::string& value) {
  if (value.rfind("~/", 0) == 0) {
    if (const char* home = std::getenv("HOME")) return std::string(home) + value.substr(1);
  }
  return value;
}

std::string config_string(git_config* cfg, const char* name) {
  Buf b;
  std::string out;
  if (git_config_get_string_buf(&b.b, cfg, name) == 0) out.assign(b.b.ptr, b.b.size);
  git_error_clear();
  return out;
}

}  // namespace

// Files outside the working tree that libgit2 reads for a status: index, refs, config, ignore
// and attribute files.
std::vector<std::string> repository_files(git_repository* repo) {
  std::string gitdir = git_repository_path(repo);
  std::string common = git_repository_commondir(repo);
  std::vector<std::string> files = {gitdir + "index",           gitdir + "HEAD",      gitdir + "config.worktree",
                                    common + "packed-refs",     common + "config",    common + "info/exclude",
                                    common + "info/attributes", "/etc/gitattributes", "/etc/gitconfig"};
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, repo, "HEAD") == 0) {
    ReferencePtr head(raw);
    if (const char* target = git_reference_symbolic_target(head.get())) files.push_back(common + target);
  }
  git_error_clear();
  std::string xdg;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    xdg = std::string(x) + "/git/";
  } else if (const char* home = std::getenv("HOME")) {
    xdg = std::string(home) + "/.config/git/";
  }
  if (!xdg.empty()) {
    for (const char* f : {"config", "ignore", "attributes"}) files.push_back(xdg + f);
  }
  if (const char* home = std::getenv("HOME")) files.push_back(std::string(home) + "/.gitconfig");
  git_config* rawcfg = nullptr;
  if (git_repository_config_snapshot(&rawcfg, repo) == 0) {
    ConfigPtr cfg(rawcfg);
    for (const char* key : {"core.excludesfile", "core.attributesfile"}) {
      std::string v = config_string(cfg.get(), key);
      if (!v.empty()) files.push_back(home_path(v));
    }
  }
  git_error_clear();
  return files;
}

namespace {

// The gitlinks of the repository's index, read from its bytes where they are plain (libgit2's
// reading of a large index costs more than the rest of the record); none when it cannot be read.
std::optional<std::vector<std::string>> gitlink_paths(git_repository* repo) {
  if (auto outline = read_index_outline(std::filesystem::path(git_repository_path(repo)) / "index");
      outline && outline->readable) {
    return std::move(outline->gitlinks);
  }
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  IndexPtr index(raw);
  std::vector<std::string> out;
  std::size_t n = git_index_entrycount(index.get());
  for (std::size_t i = 0; i < n; ++i) {
    const git_index_entry* e = git_index_get_byindex(index.get(), i);
    if (e->mode == GIT_FILEMODE_COMMIT) out.emplace_back(e->path);
  }
  return out;
}

// The files of each checked-out submodule that its status depends on beyond its working tree
// (which the walk already covers): its HEAD, the branch HEAD names, its index, refs and config.
// False when a submodule cannot be vouched for this way (it has submodules of its own, or it
// cannot be opened while its folder holds a repository).
bool add_submodule_files(const std::vector<std::string>& gitlinks, const std::string& root,
                         std::vector<std::pair<std::string, StatKey>>& out) {
  for (const auto& path : gitlinks) {
    std::string dir = root + "/" + path;
    StatKey marker = stat_key(dir + "/.git");
    out.emplace_back(dir + "/.git", marker);
    if (!marker.exists) continue;  // not checked out: nothing of it to change but the folder
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, dir.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
      git_error_clear();
      return false;
    }
    git::RepoPtr sub(raw);
    auto nested = gitlink_paths(sub.get());
    if (!nested || !nested->empty()) return false;
    for (auto& f : repository_files(sub.get())) {
      StatKey k = stat_key(f);
      out.emplace_back(std::move(f), k);
    }
  }
  return true;
}

}  // namespace

RepoState read_repo_state(git_repository* repo) {
  RepoState s;
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, repo, "HEAD") == 0) {
    ReferencePtr head(raw);
    if (const char* t = git_reference_symbolic_target(head.get())) s.head = t;
  }
  git_error_clear();
  s.head.push_back('\0');
  git_oid id;
  if (git_reference_name_to_id(&id, repo, "HEAD") == 0) {
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, &id);
    s.head += hex;
  }
  git_error_clear();
  git_config* rawcfg = nullptr;
  if (git_repository_config_snapshot(&rawcfg, repo) == 0) {
    ConfigPtr cfg(rawcfg);
    git_config_foreach(
        cfg.get(),
        [](const git_config_entry* e, void* payload) {
          auto* out = static_cast<std::string*>(payload);
          *out += std::to_string(static_cast<int>(e->level));
          out->push_back('\0');
          *out += e->name;
          out->push_back('\0');
          if (e->value) *out += e->value;
          out->push_back('\0');
          return 0;
        },
        &s.config);
  } else {
    s.config = "?";
  }
  git_error_clear();
  return s;
}

std::optional<WitnessStart> begin_witness(git_repository* repo, const TimeSource& clock) {
  if (git_repository_is_bare(repo)) return std::nullopt;
  const int64_t start_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock.wall_now().time_since_epoch()).count();
  return WitnessStart{repo_root_text(repo), start_ns, read_repo_state(repo)};
}

std::shared_ptr<const TreeWitness> record_witness(const WitnessStart& start, std::stop_token stop,
                                                  const std::vector<std::string>& exempt) {
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, start.root.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
    git_error_clear();
    return nullptr;
  }
  git::RepoPtr repo(raw);
  if (git_repository_is_bare(repo.get()) || repo_root_text(repo.get()) != start.root) return nullptr;
  auto witness = std::make_unique<TreeWitness>();
  witness->root = start.root;
  witness->state = read_repo_state(repo.get());
  if (!(witness->state == start.before)) return nullptr;
  if (!TreeWalk(stop).run(witness->root, witness->folders)) return nullptr;
  // The index read now, not the one the computation used: its own stat data joins the record
  // below, so an index rewritten since the start fails the timestamp check.
  auto gitlinks = gitlink_paths(repo.get());
  if (!gitlinks) return nullptr;
  // Submodules have state of their own (HEAD, index, refs) outside the walked tree.
  if (!add_submodule_files(*gitlinks, start.root, witness->paths)) return nullptr;
  for (auto& f : repository_files(repo.get())) {
    StatKey k = stat_key(f);
    witness->paths.emplace_back(std::move(f), k);
  }
  if (stop.stop_requested() || !(read_repo_state(repo.get()) == start.before)) return nullptr;
  // Timestamps only tell changes apart outside their resolution. A filesystem that keeps no
  // sub-second part may round a change made during the computation down to before it.
  bool fine = false;
  const int64_t start_ns = start.start_ns;
  // Anything changed since a moment before the computation began, as far as timestamps can tell.
  auto recent = [&](const StatKey& k, int64_t limit) {
    return k.exists &&
           (k.mtime_sec * 1'000'000'000 + k.mtime_nsec >= limit || k.ctime_sec * 1'000'000'000 + k.ctime_nsec >= limit);
  };
  auto each_key = [&](const auto& visit) {
    for (const auto& f : witness->folders) {
      if (visit(f.self)) return true;
      for (const auto& e : f.entries) {
        if (visit(e.second)) return true;
      }
    }
    for (const auto& p : witness->paths) {
      if (std::find(exempt.begin(), exempt.end(), p.first) == exempt.end() && visit(p.second)) return true;
    }
    return false;
  };
  each_key([&](const StatKey& k) { return fine = fine || (k.exists && k.mtime_nsec != 0); });
  // Timestamps only tell changes apart outside their resolution. A filesystem that keeps no
  // sub-second part may round a change made during the computation down to before it.
  const int64_t margin = fine ? int64_t{100'000'000} : int64_t{2'000'000'000};
  if (each_key([&](const StatKey& k) { return recent(k, start_ns - margin); })) return nullptr;
  return std::shared_ptr<const TreeWitness>(std::move(witness));
}

bool witness_holds(const TreeWitness& w, git_repository* repo) {
  if (!(read_repo_state(repo) == w.state)) return false;
  for (const auto& [path, key] : w.paths) {
    if (!(stat_key(path) == key)) return false;
  }
  std::atomic<bool> same{true};
  std::atomic<std::size_t> next{0};
  constexpr std::size_t kChunk = 16;  // folders per claim
  auto check = [&] {
    for (;;) {
      std::size_t begin = next.fetch_add(kChunk);
      if (begin >= w.folders.size() || !same.load(std::memory_order_relaxed)) return;
      std::size_t end = std::min(begin + kChunk, w.folders.size());
      for (std::size_t i = begin; i < end; ++i) {
        if (!folder_holds(w.folders[i])) {
          same = false;
          return;
        }
      }
    }
  };
  run_in_parallel(thread_count(), [&](std::size_t) { check(); });
  return same;
}

Result<ProbeSeed> collect_probe_seed_warm(ServiceContext& ctx, const std::string& repo_id, git_repository* repo,
                                          const std::string& root) {
  auto& warm = status_caches(ctx).warm_seeds;
  if (auto kept = warm.get(repo_id); kept && *kept) {
    const WarmSeed& w = **kept;
    if (w.root == root && w.witness->root == repo_root_text(repo) && witness_holds(*w.witness, repo)) {
      ProbeSeed seed;
      seed.context = build_status_context(repo);
      seed.meta = std::make_unique<MetaCache>();
      if (seed.context->head_label == w.head_label) {
        seed.head_label = w.head_label;
        seed.fingerprint = w.fingerprint;
        seed.change_count = w.change_count;
        seed.dirty = w.dirty;
        seed.entries = w.entries;
        return seed;
      }
    }
  }
  warm.erase(repo_id);
  auto start = begin_witness(repo, *ctx.clock);
  auto seed = collect_probe_seed(ctx, repo, root);
  if (!seed || !start || seed->context->git_fallback) return seed;
  auto kept = std::make_shared<WarmSeed>();
  kept->root = root;
  kept->head_label = seed->head_label;
  kept->fingerprint = seed->fingerprint;
  kept->change_count = seed->change_count;
  kept->dirty = seed->dirty;
  kept->entries = seed->entries;
  kept->start_ns = start->start_ns;
  ctx.background.post([&ctx, repo_id, start = std::move(*start), kept](std::stop_token stop) {
    auto lock = status_lock(ctx, repo_id);
    std::lock_guard guard(*lock);
    // A record of a later computation is never replaced by an older one.
    if (auto newer = status_caches(ctx).warm_seeds.get(repo_id);
        newer && *newer && (*newer)->start_ns > kept->start_ns) {
      return;
    }
    kept->witness = record_witness(start, stop);
    if (kept->witness) status_caches(ctx).warm_seeds.put(repo_id, kept);
  });
  return seed;
}

}  // namespace ostrel::git_core::status
