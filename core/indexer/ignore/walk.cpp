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
#include "ostrel/common/utf8.h"
#include "ostrel/git/handles.h"

namespace ostrel::indexer::ignore {

namespace fs = std::filesystem;

namespace {

// Ignore files in force at one folder, highest precedence first within each kind.
struct Stack {
  std::vector<std::shared_ptr<const RuleSet>> ignore_files;  // ".ignore", deepest first
  std::vector<std::shared_ptr<const RuleSet>> git_files;     // ".gitignore", deepest first
  std::vector<std::shared_ptr<const RuleSet>> repo_wide;     // info/exclude, then global excludes
  bool in_repo = false;

  bool ignored(const std::string& path, bool is_dir) const {
    for (const auto* layer : {&ignore_files, &git_files, &repo_wide}) {
      if (layer != &ignore_files && !in_repo) break;
      for (const auto& set : *layer) {
        switch (set->match(path, is_dir)) {
          case Verdict::kIgnore: return true;
          case Verdict::kWhitelist: return false;
          case Verdict::kNone: break;
        }
      }
    }
    return false;
  }

  // Adds the ignore files of `dir` (absolute) in front.
  void enter(const fs::path& dir) {
    auto load = [&](const char* name, std::vector<std::shared_ptr<const RuleSet>>& into) {
      auto set = std::make_shared<RuleSet>(dir);
      if (set->add_file(dir / name) && !set->empty()) into.insert(into.begin(), std::move(set));
    };
    load(".ignore", ignore_files);
    if (in_repo) load(".gitignore", git_files);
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
  stack.repo_wide = {excludes, global};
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

void walk(const fs::path& dir, std::size_t root_len, Stack stack, std::vector<std::string>& out) {
  stack.enter(dir);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) {
    spdlog::warn("walker error err=\"{}: {}\"", dir.string(), std::strerror(errno));
    return;
  }
  while (dirent* e = ::readdir(d.get())) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    fs::path path = dir / e->d_name;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        spdlog::warn("walker error err=\"{}: {}\"", path.string(), std::strerror(errno));
        continue;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    if (type != DT_DIR && type != DT_REG) continue;  // links are not followed, specials not listed
    const std::string& full = path.native();
    if (stack.ignored(full, type == DT_DIR)) continue;
    if (type == DT_DIR) {
      walk(path, root_len, stack, out);
      continue;
    }
    std::string rel = full.substr(root_len);
    if (rel.empty() || !is_valid_utf8(rel)) continue;
    out.push_back(std::move(rel));
  }
}

}  // namespace

std::vector<std::string> collect_repo_entries(const fs::path& root) {
  std::vector<std::string> out;
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) {
    spdlog::warn("walker error err=\"{}: {}\"", root.string(), std::strerror(errno));
    return out;
  }
  if (!S_ISDIR(st.st_mode)) return out;  // a file as root gives an empty relative path
  std::string base = root.string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::size_t root_len = base == "/" ? 1 : base.size() + 1;
  walk(fs::path(base), root_len, initial_stack(fs::path(base)), out);
  return out;
}

}  // namespace ostrel::indexer::ignore
