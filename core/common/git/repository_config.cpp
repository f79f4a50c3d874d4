#include "ostrel/git/repository_config.h"

#include <git2.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

#include "ostrel/git/handles.h"

namespace ostrel::git {

namespace fs = std::filesystem;

// What a file looked like when it was read: a change, a replacement, its creation or removal
// shows as another stamp.
struct ConfigFileStamp {
  std::string path;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
};

namespace {

using FileStamp = ConfigFileStamp;

FileStamp stamp_file(const std::string& path) {
  FileStamp s;
  s.path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
  }
  return s;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool unchanged(const FileStamp& kept) {
  const FileStamp now = stamp_file(kept.path);
  return now.exists == kept.exists && now.dev == kept.dev && now.ino == kept.ino && now.size == kept.size &&
         same_time(now.mtime, kept.mtime) && same_time(now.ctime, kept.ctime);
}

bool all_unchanged(const std::vector<FileStamp>& stamps) {
  return std::all_of(stamps.begin(), stamps.end(), unchanged);
}

// A file written within the last moments could be written again within the same clock tick,
// leaving the same stamp: what was read from it is not kept. (Every write sets the time of
// modification to the present, so a file whose time lies further back was not written since.)
bool too_recent(const std::vector<FileStamp>& stamps) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  for (const FileStamp& s : stamps)
    if (s.exists && now.tv_sec - s.mtime.tv_sec < 2) return true;
  return false;
}

std::optional<std::string> variable(const std::map<std::string, std::string>& env, const char* name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

// git's reading of a boolean variable; none when git would refuse the value.
std::optional<bool> env_bool(const std::optional<std::string>& value) {
  if (!value) return false;
  int out = 0;
  if (value->empty()) return false;
  if (git_config_parse_bool(&out, value->c_str()) != 0) return std::nullopt;
  return out != 0;
}

bool is_include_key(std::string_view key) {
  if (key == "include.path") return true;
  return key.rfind("includeif.", 0) == 0 && key.size() > 15 && key.substr(key.size() - 5) == ".path";
}

// Where an include directive's value may point: "~/" against the home folder, an absolute path
// as it stands, a relative one against the folder of every file read so far (the including
// file is one of them).
std::vector<std::string> include_candidates(const std::string& value, const std::string& home,
                                            const std::set<std::string>& files) {
  if (value.empty()) return {};
  if (value.rfind("~/", 0) == 0) return {home + value.substr(1)};
  if (value.front() == '/') return {value};
  std::set<std::string> out;
  for (const std::string& file : files) out.insert((fs::path(file).parent_path() / value).lexically_normal().string());
  return {out.begin(), out.end()};
}

// More files than any configuration a person writes names: beyond them, git is asked.
constexpr std::size_t kMaxFiles = 256;

struct ConfigEntryRead {
  int level;
  std::size_t order;
  std::string key;
  std::optional<std::string> value;
  unsigned depth;
};

// Every entry of the files, as libgit2 reads them (their includes followed, conditions for the
// repository `repo` evaluated); none when a file cannot be read.
std::optional<std::vector<ConfigEntryRead>> read_files(const std::vector<std::pair<std::string, int>>& files,
                                                       git_repository* repo) {
  git_config* raw = nullptr;
  if (git_config_new(&raw) != 0) return std::nullopt;
  ConfigPtr cfg(raw);
  for (const auto& [path, level] : files)
    if (git_config_add_file_ondisk(cfg.get(), path.c_str(), static_cast<git_config_level_t>(level), repo, 0) != 0)
      return std::nullopt;
  git_config_iterator* it_raw = nullptr;
  if (git_config_iterator_new(&it_raw, cfg.get()) != 0) return std::nullopt;
  ConfigIteratorPtr it(it_raw);
  std::vector<ConfigEntryRead> entries;
  git_config_entry* e = nullptr;
  int rc = 0;
  while ((rc = git_config_next(&e, it.get())) == 0) {
    ConfigEntryRead r{static_cast<int>(e->level), entries.size(), e->name, std::nullopt, e->include_depth};
    if (e->value) r.value = e->value;
    entries.push_back(std::move(r));
  }
  if (rc != GIT_ITEROVER) return std::nullopt;
  std::stable_sort(entries.begin(), entries.end(), [](const ConfigEntryRead& a, const ConfigEntryRead& b) {
    return a.level != b.level ? a.level < b.level : a.order < b.order;
  });
  return entries;
}

const char* scope_of(int level) {
  switch (level) {
    case GIT_CONFIG_LEVEL_SYSTEM: return "system";
    case GIT_CONFIG_LEVEL_XDG:
    case GIT_CONFIG_LEVEL_GLOBAL: return "global";
    default: return "local";
  }
}

std::string trim_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

struct RepositoryConfigKeeper::Kept {
  std::vector<FileStamp> files;  // every configuration file read or looked for
  std::vector<ScopedConfigEntry> entries;
  std::string workdir;  // empty for a bare repository
  std::string gitdir;
  // The gitlinks of the index, when read: kept while the index is unchanged.
  std::optional<FileStamp> index;
  std::vector<std::string> gitlinks;
};

RepositoryConfigKeeper::RepositoryConfigKeeper() = default;
RepositoryConfigKeeper::~RepositoryConfigKeeper() = default;

std::shared_ptr<const RepositoryConfigKeeper::Kept> RepositoryConfigKeeper::find(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = kept_.find(key);
  return it == kept_.end() ? nullptr : it->second;
}

void RepositoryConfigKeeper::keep(const std::string& key, std::shared_ptr<const Kept> kept) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (kept) kept_[key] = std::move(kept);
  else kept_.erase(key);
}

namespace {

using Kept = RepositoryConfigKeeper::Kept;

// The configuration part of what is kept, read anew.
std::optional<Kept> read_config(const fs::path& dir, const std::map<std::string, std::string>& env,
                                const std::string& home, git_repository* opened) {
  ensure_libgit2();
  // The caller's repository where git starts at its top (the usual case: opening one reads all of
  // its configuration, a good part of this whole reading); any other folder is looked up as git
  // would, upwards from there.
  RepoPtr own;
  git_repository* repo = opened;
  if (repo) {
    const char* workdir = git_repository_workdir(repo);
    const std::string top = trim_slash(workdir ? workdir : git_repository_path(repo));
    if (top != trim_slash(fs::absolute(dir).lexically_normal().string())) repo = nullptr;
  }
  if (!repo) {
    git_repository* repo_raw = nullptr;
    if (git_repository_open_ext(&repo_raw, dir.c_str(), 0, nullptr) != 0) return std::nullopt;
    own.reset(repo_raw);
    repo = own.get();
  }
  Kept kept;
  kept.gitdir = trim_slash(git_repository_path(repo));
  const std::string commondir = trim_slash(git_repository_commondir(repo));
  if (const char* workdir = git_repository_workdir(repo)) kept.workdir = trim_slash(workdir);

  // The system's and the user's files, where git looks for them with these variables.
  std::vector<std::pair<std::string, int>> user_files;
  auto nosystem = env_bool(variable(env, "GIT_CONFIG_NOSYSTEM"));
  if (!nosystem) return std::nullopt;
  if (!*nosystem)
    user_files.emplace_back(variable(env, "GIT_CONFIG_SYSTEM").value_or("/etc/gitconfig"), GIT_CONFIG_LEVEL_SYSTEM);
  if (auto global = variable(env, "GIT_CONFIG_GLOBAL")) {
    user_files.emplace_back(*global, GIT_CONFIG_LEVEL_GLOBAL);
  } else {
    auto xdg = variable(env, "XDG_CONFIG_HOME");
    user_files.emplace_back(xdg && !xdg->empty() ? *xdg + "/git/config" : home + "/.config/git/config",
                            GIT_CONFIG_LEVEL_XDG);
    user_files.emplace_back(home + "/.gitconfig", GIT_CONFIG_LEVEL_GLOBAL);
  }
  // An empty name reads nothing in git.
  user_files.erase(std::remove_if(user_files.begin(), user_files.end(), [](const auto& f) { return f.first.empty(); }),
                   user_files.end());
  auto user_entries = read_files(user_files, repo);
  if (!user_entries) return std::nullopt;
  std::set<std::string> files;
  for (const auto& f : user_files) files.insert(f.first);
  std::vector<std::string> include_values;
  for (const ConfigEntryRead& e : *user_entries) {
    if (names_program(e.key)) kept.entries.push_back({scope_of(e.level), e.key, e.value});
    if (is_include_key(e.key) && e.value) include_values.push_back(*e.value);
  }
  // The files those includes may name, read or not: a change to any of them is seen.
  for (bool grew = true; grew;) {
    grew = false;
    for (const std::string& value : include_values)
      for (std::string& candidate : include_candidates(value, home, files)) grew |= files.insert(candidate).second;
    if (files.size() > kMaxFiles) return std::nullopt;
  }

  // The repository's files, and every file they include under any condition: a key set in any
  // of them is undone, which changes nothing where git would not have read that file (the
  // user's and the system's values are given again after the empty one).
  // The worktree's file counts where the shared one itself (not a file it includes) turns it on.
  const std::string worktree_file = kept.gitdir + "/config.worktree";
  std::vector<std::string> pending = {commondir + "/config"};
  std::set<std::string> repository_files = {commondir + "/config"};
  std::set<std::string> repository_keys;
  while (!pending.empty()) {
    // More files than git's own limits would let it read: git is asked.
    if (repository_files.size() > kMaxFiles) return std::nullopt;
    const std::string file = pending.front();
    pending.erase(pending.begin());
    auto entries = read_files({{file, GIT_CONFIG_LEVEL_LOCAL}}, repo);
    if (!entries) return std::nullopt;
    for (const ConfigEntryRead& e : *entries) {
      if (file == commondir + "/config" && e.depth == 0 && e.key == "extensions.worktreeconfig") {
        // Turned on at any point (a later "false" would keep git from it: reading it anyway
        // only undoes more).
        int on = 1;
        if (e.value && git_config_parse_bool(&on, e.value->c_str()) != 0) return std::nullopt;
        if (on && repository_files.insert(worktree_file).second) pending.insert(pending.begin(), worktree_file);
      }
      if (names_program(e.key) && repository_keys.insert(e.key).second)
        kept.entries.push_back({"local", e.key, std::nullopt});
      if (!is_include_key(e.key) || !e.value) continue;
      for (std::string& candidate : include_candidates(*e.value, home, repository_files))
        if (repository_files.insert(candidate).second) pending.push_back(candidate);
    }
  }
  files.insert(repository_files.begin(), repository_files.end());
  // Conditions on the branch follow HEAD.
  files.insert(kept.gitdir + "/HEAD");
  for (const std::string& f : files) kept.files.push_back(stamp_file(f));
  return kept;
}

uint32_t big_endian_32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The file's bytes, mapped for reading; empty when it does not exist.
struct MappedFile {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool failed = false;
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      failed = errno != ENOENT;
      return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data = static_cast<const unsigned char*>(p);
        size = static_cast<std::size_t>(st.st_size);
      } else {
        failed = true;
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data) ::munmap(const_cast<unsigned char*>(data), size);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
};

// The gitlinks of the index at `gitdir`, read straight from the file (versions 2 to 4): only the
// modes and paths, which is all a read needs and a small part of what a full reading costs on
// 100,000 entries. None for what this does not read whole (a split index, an object format with
// longer ids, a damaged file): git is asked then.
std::optional<std::vector<std::string>> read_gitlinks(const std::string& gitdir) {
  std::error_code ec;
  for (fs::directory_iterator it(gitdir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("sharedindex.", 0) == 0) return std::nullopt;
  if (ec) return std::nullopt;
  MappedFile file(gitdir + "/index");
  std::vector<std::string> links;
  if (file.failed) return std::nullopt;
  if (!file.data) return links;
  const unsigned char* p = file.data;
  const unsigned char* const end = file.data + file.size;
  if (file.size < 12 || std::memcmp(p, "DIRC", 4) != 0) return std::nullopt;
  const uint32_t version = big_endian_32(p + 4);
  const uint32_t count = big_endian_32(p + 8);
  if (version < 2 || version > 4) return std::nullopt;
  p += 12;
  constexpr std::size_t kFixed = 62;  // times, device, inode, mode, owner, size, id, flags
  std::string path;
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<std::size_t>(end - p) < kFixed) return std::nullopt;
    const uint32_t mode = big_endian_32(p + 24);
    const unsigned flags = (unsigned{p[60]} << 8) | p[61];
    const unsigned char* name = p + kFixed;
    if (flags & 0x4000) {
      if (version < 3) return std::nullopt;
      name += 2;
    }
    if (name > end) return std::nullopt;
    const unsigned char* nul =
        static_cast<const unsigned char*>(std::memchr(name, 0, static_cast<std::size_t>(end - name)));
    if (!nul) return std::nullopt;
    if (version == 4) {
      // A count of bytes to drop from the previous path (a variable-length number), then the rest.
      std::size_t strip = 0;
      const unsigned char* q = name;
      if (q >= end) return std::nullopt;
      unsigned char c = *q++;
      strip = c & 0x7f;
      while (c & 0x80) {
        if (q >= end || strip > (SIZE_MAX >> 8)) return std::nullopt;
        c = *q++;
        strip = ((strip + 1) << 7) | (c & 0x7f);
      }
      if (strip > path.size() || q > nul) return std::nullopt;
      path.resize(path.size() - strip);
      path.append(reinterpret_cast<const char*>(q), static_cast<std::size_t>(nul - q));
      p = nul + 1;
    } else {
      path.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nul - name));
      // Entries are padded with NULs to a multiple of eight bytes.
      const std::size_t size = ((static_cast<std::size_t>(name - p) + path.size() + 8) & ~std::size_t{7});
      if (static_cast<std::size_t>(end - p) < size) return std::nullopt;
      p += size;
    }
    if ((mode & 0170000) == 0160000 && (links.empty() || links.back() != path)) links.push_back(path);
  }
  return links;
}

}  // namespace

std::optional<RepositoryConfig> read_repository_config(const fs::path& dir,
                                                       const std::map<std::string, std::string>& env, bool submodules,
                                                       RepositoryConfigKeeper* keeper, git_repository* opened) {
  // Variables that move the repository, its index or the configuration files git reads.
  for (const char* moved : {"GIT_DIR", "GIT_WORK_TREE", "GIT_COMMON_DIR", "GIT_INDEX_FILE", "GIT_CONFIG",
                            "GIT_CONFIG_PARAMETERS", "GIT_CEILING_DIRECTORIES", "GIT_DISCOVERY_ACROSS_FILESYSTEM"})
    if (env.count(moved)) return std::nullopt;
  auto home = variable(env, "HOME");
  if (!home || home->empty()) return std::nullopt;
  {
    // libgit2 expands "~/" in includes against the home folder it was given at start.
    ensure_libgit2();
    git_buf buf = GIT_BUF_INIT;
    const bool same_home = git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, &buf) == 0 && buf.ptr &&
                           trim_slash(buf.ptr) == trim_slash(*home);
    git_buf_dispose(&buf);
    if (!same_home) return std::nullopt;
  }
  std::string key = fs::absolute(dir).lexically_normal().string();
  for (const char* name :
       {"HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_CONFIG_NOSYSTEM"}) {
    auto value = variable(env, name);
    key += value ? '\1' + *value : std::string("\2");
  }

  std::shared_ptr<const Kept> found = keeper ? keeper->find(key) : nullptr;
  if (found && !all_unchanged(found->files)) found = nullptr;
  std::shared_ptr<Kept> fresh;
  if (!found) {
    auto read = read_config(dir, env, *home, opened);
    if (!read) return std::nullopt;
    fresh = std::make_shared<Kept>(std::move(*read));
    // Not kept while a file may still change within the stamp's tick.
    if (too_recent(fresh->files)) keeper = nullptr;
  }
  const Kept& now = fresh ? *fresh : *found;
  RepositoryConfig config;
  config.entries = now.entries;
  if (submodules && !now.workdir.empty()) {
    const std::vector<std::string>* links = nullptr;
    std::vector<std::string> read_links;
    if (now.index && unchanged(*now.index)) {
      links = &now.gitlinks;
    } else {
      FileStamp index = stamp_file(now.gitdir + "/index");
      auto read = read_gitlinks(now.gitdir);
      if (!read) return std::nullopt;
      read_links = std::move(*read);
      links = &read_links;
      if (keeper && !too_recent({index})) {
        if (!fresh) fresh = std::make_shared<Kept>(*found);
        fresh->index = index;
        fresh->gitlinks = read_links;
      }
    }
    for (const std::string& link : *links) {
      fs::path sub = fs::path(now.workdir) / link;
      std::error_code ec;
      if (fs::exists(sub / ".git", ec)) config.submodules.push_back(std::move(sub));
    }
  }
  if (keeper && fresh) keeper->keep(key, fresh);
  return config;
}

}  // namespace ostrel::git
