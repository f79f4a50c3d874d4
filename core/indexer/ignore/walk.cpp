#include "ignore/walk.h"

#include <dirent.h>
#include <git2.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ignore/rules.h"
#include "ignore/tracked.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/handles.h"

namespace ostrel::indexer::ignore {

namespace fs = std::filesystem;

namespace {

// Ignore files in force at one folder. Each kind is kept shallowest first and searched from the
// back, so entering a folder pushes its files and leaving it pops them.
struct Stack {
  std::vector<std::shared_ptr<const RuleSet>> ignore_files;  // ".ignore"
  std::vector<std::shared_ptr<const RuleSet>> git_files;     // ".gitignore"
  std::vector<std::shared_ptr<const RuleSet>> repo_wide;     // global excludes, then info/exclude
  bool in_repo = false;

  bool ignored(const std::string& path, bool is_dir) const {
    for (const auto* layer : {&ignore_files, &git_files, &repo_wide}) {
      if (layer != &ignore_files && !in_repo) break;
      for (auto it = layer->rbegin(); it != layer->rend(); ++it) {
        switch ((*it)->match(path, is_dir)) {
          case Verdict::kIgnore: return true;
          case Verdict::kWhitelist: return false;
          case Verdict::kNone: break;
        }
      }
    }
    return false;
  }

  // What entering one folder added, to be taken off when it is left.
  struct Pushed {
    bool ignore_file = false;
    bool git_file = false;
  };

  // Adds the ignore files of `dir` (absolute); `has_*` tell which of them the folder lists, so
  // that folders without them cost no failed open.
  Pushed enter(const fs::path& dir, bool has_ignore = true, bool has_gitignore = true) {
    Pushed pushed;
    auto load = [&](const char* name, std::vector<std::shared_ptr<const RuleSet>>& into) {
      auto set = std::make_shared<RuleSet>(dir);
      if (!set->add_file(dir / name) || set->empty()) return false;
      into.push_back(std::move(set));
      return true;
    };
    if (has_ignore) pushed.ignore_file = load(".ignore", ignore_files);
    if (in_repo && has_gitignore) pushed.git_file = load(".gitignore", git_files);
    return pushed;
  }

  void leave(Pushed pushed) {
    if (pushed.ignore_file) ignore_files.pop_back();
    if (pushed.git_file) git_files.pop_back();
  }
};

// The global excludes file: core.excludesFile, else git's default location.
fs::path global_excludes(git_repository* repo) {
  git::ConfigPtr config;
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) == 0) {
    config.reset(raw);
    git::Buf buf;
    if (git_config_get_path(&buf.b, config.get(), "core.excludesfile") == 0) return fs::path(buf.b.ptr);
  }
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "git" / "ignore";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "git" / "ignore";
  return {};
}

// Sets up the stack for `root`: the repository's own sources and the folders above root.
Stack initial_stack(const fs::path& root) {
  Stack stack;
  git::ensure_libgit2();
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, root.c_str(), 0, nullptr) != 0) {
    // Not inside a repository: only ".ignore" files apply, those above root included.
    std::vector<fs::path> above;
    for (fs::path p = root.parent_path(); !p.empty(); p = p.parent_path()) {
      above.push_back(p);
      if (p == p.root_path()) break;
    }
    for (auto it = above.rbegin(); it != above.rend(); ++it) stack.enter(*it);
    return stack;
  }
  git::RepoPtr repo(raw);
  stack.in_repo = true;
  const char* workdir = git_repository_workdir(repo.get());
  fs::path top = workdir ? fs::path(workdir).parent_path() : root;
  auto excludes = std::make_shared<RuleSet>(top);
  excludes->add_file(fs::path(git_repository_commondir(repo.get())) / "info" / "exclude");
  auto global = std::make_shared<RuleSet>(top);
  if (auto g = global_excludes(repo.get()); !g.empty()) global->add_file(g);
  stack.repo_wide = {global, excludes};
  // The folders from the top of the repository down to the parent of root.
  std::vector<fs::path> above;
  for (fs::path p = root.parent_path(); !p.empty(); p = p.parent_path()) {
    if (p.string().size() < top.string().size()) break;
    above.push_back(p);
    if (p == p.root_path()) break;
  }
  for (auto it = above.rbegin(); it != above.rend(); ++it) stack.enter(*it);
  return stack;
}

struct Entry {
  std::string name;
  unsigned char type;
};

// What one walk shares across folders.
struct Walk {
  std::size_t root_len;
  Stack stack;
  TrackedPaths tracked;
  std::vector<std::string> out;
};

// Lists the folder `path`. Below an ignored folder that still holds tracked files
// (`only_tracked`), only those files are listed, as git does.
void walk(std::string& path, Walk& w, bool only_tracked) {
  Stack& stack = w.stack;
  std::vector<Entry> entries;
  bool has_ignore = false, has_gitignore = false;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(path.c_str()), ::closedir);
    if (!d) {
      spdlog::warn("walker error err=\"{}: {}\"", path, std::strerror(errno));
      return;
    }
    // The folder is read whole first: its ignore files apply to its own entries, and it is
    // closed before the walk goes deeper.
    while (dirent* e = ::readdir(d.get())) {
      std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      // The repository's own folder is git's business, not the tree's.
      if (name == ".git" && path.size() + 1 == w.root_len) continue;
      has_ignore = has_ignore || name == ".ignore";
      has_gitignore = has_gitignore || name == ".gitignore";
      entries.push_back({std::string(name), e->d_type});
    }
  }
  auto pushed = stack.enter(fs::path(path), has_ignore, has_gitignore);
  const std::size_t dir_len = path.size();
  const bool slash = dir_len > 0 && path[dir_len - 1] == '/';  // the root "/"
  for (auto& e : entries) {
    path.resize(dir_len);
    if (!slash) path += '/';
    path += e.name;
    unsigned char type = e.type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        spdlog::warn("walker error err=\"{}: {}\"", path, std::strerror(errno));
        continue;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    if (type != DT_DIR && type != DT_REG) continue;  // links are not followed, specials not listed
    const bool is_dir = type == DT_DIR;
    bool tracked_only = only_tracked;
    if (only_tracked || stack.ignored(path, is_dir)) {
      // An ignored file that the index tracks is still part of the tree.
      if (!w.tracked.tracked(path, is_dir)) continue;
      tracked_only = true;
    }
    if (is_dir) {
      walk(path, w, tracked_only);
      continue;
    }
    std::string_view rel = std::string_view(path).substr(w.root_len);
    if (rel.empty() || !is_valid_utf8(rel)) continue;
    w.out.emplace_back(rel);
  }
  path.resize(dir_len);
  stack.leave(pushed);
}

}  // namespace

std::vector<std::string> collect_repo_entries(const fs::path& root) {
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) {
    spdlog::warn("walker error err=\"{}: {}\"", root.string(), std::strerror(errno));
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return {};  // a file as root gives an empty relative path
  std::string base = root.string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::size_t root_len = base == "/" ? 1 : base.size() + 1;
  Walk w{root_len, initial_stack(fs::path(base)), TrackedPaths(fs::path(base), false), {}};
  walk(base, w, false);
  return std::move(w.out);
}

}  // namespace ostrel::indexer::ignore
