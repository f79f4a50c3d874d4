#include "submodule/operations.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "base/config_scan.h"
#include "base/git_runner.h"
#include "base/libgit2.h"
#include "hooks/proposed_actions.h"
#include "hooks/rules.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "repo/paths.h"
#include "staging/worktree_path.h"

namespace ostrel::git_core::submodule {

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;

namespace {

using SubmodulePtr = GitPtr<git_submodule, git_submodule_free>;

Error fail(std::string text) { return internal_error(std::move(text)); }
Error fail_libgit2(int rc) { return internal_error(last_libgit2_error(rc).message); }

struct Target {
  RepoPtr repo;
  std::string rel;  // "/" separators
  fs::path dir;     // the submodule's folder
  fs::path root;    // the working tree it lies in (core.worktree may put it away from the git folder)
};

// Opens the repository and normalises the path; a folder on the way that is a symbolic link is
// refused, never followed.
Result<Target> open_target(const fs::path& repo_path, std::string_view path) {
  Libgit2Error err;
  auto repo = open_repository(repo_path, &err);
  if (!repo) return fail(err.message);
  // Paths join the working tree, never a git folder registered in its place.
  fs::path root = repo_path;
  if (const char* workdir = git_repository_workdir(repo->get())) root = libgit2_folder(workdir);
  auto rel = repo::normalize_repo_member_path(root, path);
  if (!rel) return fail(rel.error().message);
  std::string r = *rel;
  std::replace(r.begin(), r.end(), '\\', '/');
  if (auto refused = staging::refuse_beyond_symlink(root, r)) return fail(*refused);
  return Target{std::move(*repo), r, root / r, root};
}

// git's submodule commands refuse to run without a working tree around the folder they start in,
// which a git folder registered in the tree's place (no ".git" there, core.worktree naming the
// tree) is not. They then go into the tree, told where the repository is; git still starts at the
// registered path, where the checks before a run find the repository. The commands of a
// registered path that holds a ".git" stay as given.
std::vector<std::string> in_tree(git_repository* repo, const fs::path& repo_path, std::vector<std::string> args) {
  struct stat st {};
  const char* workdir = git_repository_workdir(repo);
  if (!workdir || ::lstat((repo_path / ".git").c_str(), &st) == 0) return args;
  const std::string root = libgit2_folder(workdir);
  std::vector<std::string> out{"-C", root, "--git-dir=" + libgit2_folder(git_repository_path(repo)),
                               "--work-tree=" + root};
  out.insert(out.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  return out;
}

Result<SubmodulePtr> lookup(git_repository* repo, const std::string& rel) {
  git_submodule* sm = nullptr;
  if (int rc = git_submodule_lookup(&sm, repo, rel.c_str()); rc < 0) return fail_libgit2(rc);
  return SubmodulePtr(sm);
}

bool exists_no_follow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

Result<> remove_path(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);  // a symbolic link is removed, never followed
  if (ec) return fail("failed to remove " + p.string());
  return success();
}

Result<> create_parents(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  if (ec) return fail("failed to prepare " + dir.parent_path().string());
  return success();
}

Result<> ensure_submodule_is_clean(git_submodule* sm) {
  git_repository* raw = nullptr;
  if (git_submodule_open(&raw, sm) < 0) {
    git_error_clear();
    return fail("submodule is not initialized in the working tree");
  }
  RepoPtr sub(raw);
  auto dirty = submodule_has_local_changes(sub.get());
  if (!dirty) return std::move(dirty).error();
  if (*dirty) return fail("submodule has local changes");
  return success();
}

// When the submodule's ".git" is a folder, removing the working tree would delete its repository
// (unpushed commits, branches, stashes): git moves it under ".git/modules" first.
Result<> absorb_git_dir(const ServiceContext& ctx, const fs::path& repo_path, const Target& t) {
  struct stat st {};
  if (::lstat((t.dir / ".git").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return success();
  auto run =
      run_git_command(ctx, repo_path, in_tree(t.repo.get(), repo_path, {"submodule", "absorbgitdirs", "--", t.rel}));
  if (!run) return fail("failed to absorb the git folder of " + t.rel + ": " + run.error().message);
  if (::lstat((t.dir / ".git").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return fail("failed to absorb the git folder of " + t.rel);
  return success();
}

// A URL libgit2 can serve in process: "file://", an absolute path, or a path that exists from the
// working tree `root`.
bool is_local_url(std::string_view url, const fs::path& root) {
  std::string u(trim_unicode_white_space(url));
  if (u.rfind("file://", 0) == 0 || (!u.empty() && u.front() == '/')) return true;
  if (u.find("://") != std::string::npos || u.find('@') != std::string::npos) return false;
  std::error_code ec;
  return fs::exists(root / u, ec);
}

// The names and paths the working tree's ".gitmodules" declares.
std::set<std::string> declared_identifiers(const fs::path& root) {
  std::set<std::string> out;
  auto text = read_file(root / ".gitmodules");
  if (!text) return out;
  for (std::string_view line : split_lines(*text)) {
    std::string t(trim_unicode_white_space(line));
    if (t.size() > 13 && t.rfind("[submodule \"", 0) == 0 && t.compare(t.size() - 2, 2, "\"]") == 0)
      out.insert(t.substr(12, t.size() - 14));
    else if (t.rfind("path = ", 0) == 0)
      out.insert(std::string(trim_unicode_white_space(std::string_view(t).substr(7))));
  }
  return out;
}

}  // namespace

Result<bool> submodule_has_local_changes(git_repository* sub) {
  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  git_status_list* raw = nullptr;
  if (int rc = git_status_list_new(&raw, sub, &opts); rc < 0) return fail_libgit2(rc);
  StatusListPtr list(raw);
  return git_status_list_entrycount(list.get()) > 0;
}

Result<std::vector<v1::Submodule>> collect_submodules(const fs::path& repo_path) {
  Libgit2Error err;
  auto repo = open_repository(repo_path, &err);
  if (!repo) return fail(err.message);
  std::vector<v1::Submodule> out;
  // .gitmodules is a file of the working tree, which core.worktree may put away from the git
  // folder registered in its place.
  const char* workdir = git_repository_workdir(repo->get());
  const fs::path root = workdir ? fs::path(libgit2_folder(workdir)) : repo_path;
  if (!fs::exists(root / ".gitmodules")) return out;
  auto declared = declared_identifiers(root);
  if (declared.empty()) return out;
  struct Walk {
    std::set<std::string>* declared;
    std::vector<v1::Submodule>* out;
    git_repository* repo;
  } walk{&declared, &out, repo->get()};
  auto visit = [](git_submodule* sm, const char* name_raw, void* payload) -> int {
    auto* w = static_cast<Walk*>(payload);
    std::string_view name_bytes = name_raw ? name_raw : "";
    std::string name = is_valid_utf8(name_bytes) ? std::string(name_bytes) : std::string();
    std::string rel = lossy_utf8(git_submodule_path(sm) ? git_submodule_path(sm) : "");
    if (!w->declared->count(name) && !w->declared->count(rel)) return 0;
    v1::Submodule s;
    s.set_name(name);
    const char* workdir = git_repository_workdir(w->repo);
    s.set_path(workdir ? (fs::path(workdir) / rel).lexically_normal().string() : rel);
    if (const char* url = git_submodule_url(sm)) s.set_url(lossy_utf8(url));
    if (const git_oid* head = git_submodule_head_id(sm)) s.set_head_oid(oid_hex(head));
    git_repository* raw = nullptr;
    if (git_submodule_open(&raw, sm) == 0) {
      RepoPtr sub(raw);
      auto dirty = submodule_has_local_changes(sub.get());
      s.set_is_dirty(dirty.ok() && *dirty);
    }
    git_error_clear();
    w->out->push_back(std::move(s));
    return 0;
  };
  if (int rc = git_submodule_foreach(repo->get(), visit, &walk); rc < 0) return fail_libgit2(rc);
  return out;
}

// What adding a submodule in process writes before its clone: the ".gitmodules" entry, the
// repository's configuration section, the module folder and the checkout folder. Unless kept,
// `failed` puts each back as it was.
class SetupRollback {
 public:
  SetupRollback(const ServiceContext& ctx, const fs::path& repo_path, const Target& t)
      : ctx_(ctx), repo_path_(repo_path), rel_(t.rel), dir_(t.dir), gitmodules_(t.root / ".gitmodules") {
    if (auto bytes = read_file(gitmodules_)) old_gitmodules_ = std::move(*bytes);
    if (const char* gitdir = git_repository_path(t.repo.get())) modules_ = fs::path(gitdir) / "modules" / t.rel;
    std::error_code ec;
    modules_existed_ = !modules_.empty() && fs::exists(fs::symlink_status(modules_, ec));
    old_keys_ = submodule_keys(t.repo.get());
  }
  void keep() { kept_ = true; }
  Error failed(Error error) {
    if (kept_) return error;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (!modules_existed_ && !modules_.empty()) fs::remove_all(modules_, ec);
    if (old_gitmodules_) {
      // The add's own failure is what the caller reports; a file not put back is logged.
      if (auto restored = write_file_atomic(gitmodules_, *old_gitmodules_); !restored)
        spdlog::warn("Failed to put back .gitmodules after a failed submodule add error={}", restored.error().message);
    } else {
      fs::remove(gitmodules_, ec);
    }
    // The configuration goes back through git's own writer: a section that the set-up made goes
    // whole, header included; in one that was there before, only the keys it added go.
    Libgit2Error err;
    if (auto repo = open_repository(repo_path_, &err)) {
      auto keys = submodule_keys(repo->get());
      if (old_keys_.empty() && !keys.empty()) {
        if (auto run = run_git_command(ctx_, repo_path_, {"config", "--remove-section", "submodule." + rel_}); !run)
          spdlog::warn("Failed to drop the configuration of a failed submodule add error={}", run.error().message);
      } else {
        for (const auto& key : keys)
          if (std::find(old_keys_.begin(), old_keys_.end(), key) == old_keys_.end())
            (void)run_git_command(ctx_, repo_path_, {"config", "--unset-all", key});
      }
    }
    git_error_clear();
    return error;
  }

 private:
  // The repository configuration's "submodule.<rel>.*" key names, found by name (see
  // base/config_scan.h).
  std::vector<std::string> submodule_keys(git_repository* repo) const {
    std::vector<std::string> names;
    git_config* raw = nullptr;
    if (git_repository_config(&raw, repo) != 0) {
      git_error_clear();
      return names;
    }
    ConfigPtr config(raw);
    const std::string prefix = "submodule." + rel_ + ".";
    (void)for_each_config_entry(config.get(), [&](std::string_view name, const char*) {
      if (name.starts_with(prefix) && name.find('.', prefix.size()) == std::string_view::npos &&
          std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
    });
    git_error_clear();
    return names;
  }

  const ServiceContext& ctx_;
  fs::path repo_path_;
  std::string rel_;
  fs::path dir_;
  fs::path gitmodules_;
  std::optional<std::string> old_gitmodules_;
  fs::path modules_;
  bool modules_existed_ = false;
  std::vector<std::string> old_keys_;
  bool kept_ = false;
};

Result<> add_submodule(const ServiceContext& ctx, const fs::path& repo_path, std::string_view url,
                       std::string_view path, bool force) {
  auto t = open_target(repo_path, path);
  if (!t) return std::move(t).error();
  if (is_blank(url)) return fail("submodule url is required");
  if (exists_no_follow(t->dir)) {
    if (!force) return fail("submodule path already exists");
    if (auto removed = remove_path(t->dir); !removed) return removed;
  }
  if (auto made = create_parents(t->dir); !made) return made;
  std::string url_text(url);
  if (!is_local_url(url, t->root)) {
    // Over the network git does the clone, with our trust settings, pins and credential helper;
    // the result is the same ".gitmodules" entry, gitlink and ".git/modules" folder.
    auto run = run_git_command(ctx, repo_path,
                               in_tree(t->repo.get(), repo_path, {"submodule", "add", "--", url_text, t->rel}));
    if (!run) return fail(run.error().message);
  } else {
    // libgit2 records the submodule before it clones; a clone that fails must take that record
    // back, or a submodule that never came would stay listed.
    SetupRollback rollback(ctx, repo_path, *t);
    git_submodule* raw = nullptr;
    if (int rc = git_submodule_add_setup(&raw, t->repo.get(), url_text.c_str(), t->rel.c_str(), 1); rc < 0)
      return rollback.failed(fail_libgit2(rc));
    SubmodulePtr sm(raw);
    git_repository* cloned = nullptr;
    if (int rc = git_submodule_clone(&cloned, sm.get(), nullptr); rc < 0) return rollback.failed(fail_libgit2(rc));
    rollback.keep();
    RepoPtr owned_clone(cloned);
    if (int rc = git_submodule_add_to_index(sm.get(), 0); rc < 0) return fail_libgit2(rc);
    if (int rc = git_submodule_add_finalize(sm.get()); rc < 0) return fail_libgit2(rc);
    git_index* index = nullptr;
    if (int rc = git_repository_index(&index, t->repo.get()); rc < 0) return fail_libgit2(rc);
    IndexPtr owned_index(index);
    if (int rc = git_index_write(index); rc < 0) return fail_libgit2(rc);
  }
  if (!exists_no_follow(t->dir)) return fail("submodule checkout was not created at " + t->dir.string());
  spdlog::info("Added submodule '{}' from '{}'", t->rel, redact_url(url_text));
  return success();
}

Result<> update_submodule(const ServiceContext& ctx, const fs::path& repo_path, std::string_view path) {
  auto t = open_target(repo_path, path);
  if (!t) return std::move(t).error();
  auto sm = lookup(t->repo.get(), t->rel);
  if (!sm) return std::move(sm).error();
  if (auto made = create_parents(t->dir); !made) return made;
  git_submodule_init(sm->get(), 0);
  git_submodule_sync(sm->get());
  git_error_clear();
  const char* url = git_submodule_url(sm->get());
  if (url && !is_local_url(url, t->root)) {
    auto run = run_git_command(ctx, repo_path,
                               in_tree(t->repo.get(), repo_path, {"submodule", "update", "--init", "--", t->rel}));
    if (!run) return fail("failed to update submodule " + t->rel + ": " + run.error().message);
    return success();
  }
  if (!exists_no_follow(t->dir / ".git")) {
    std::error_code ec;
    fs::create_directories(t->dir, ec);
    if (ec) return fail("failed to create " + t->dir.string());
    fs::path modules = fs::path(git_repository_path(t->repo.get())) / "modules" / t->rel;
    bool relinked = false;
    if (fs::is_directory(modules, ec)) {
      if (!write_file_atomic(t->dir / ".git", "gitdir: " + fs::absolute(modules).lexically_normal().string() + "\n"))
        return fail("failed to re-link " + t->dir.string());
      relinked = true;
    }
    // A clone over the kept git folder only fails ("attempt to reinitialize"); the update below
    // checks the recorded commit out into the re-linked folder.
    git_repository* cloned = nullptr;
    if (!relinked && git_submodule_clone(&cloned, sm->get(), nullptr) == 0) git_repository_free(cloned);
    git_error_clear();
    // The submodule was read before its folder was re-linked; without a fresh read libgit2 still
    // takes it for uninitialised and tries to clone over the kept git folder.
    git_submodule_reload(sm->get(), 1);
    git_error_clear();
  }
  git_submodule_update_options opts = GIT_SUBMODULE_UPDATE_OPTIONS_INIT;
  // A safe checkout leaves files missing from a re-linked, emptied folder missing; bring them back.
  opts.checkout_opts.checkout_strategy |= GIT_CHECKOUT_RECREATE_MISSING;
  if (int rc = git_submodule_update(sm->get(), 1, &opts); rc < 0)
    return fail("failed to update submodule " + t->rel + ": " + last_libgit2_error(rc).message);
  return success();
}

Result<> deinit_submodule(const ServiceContext& ctx, const fs::path& repo_path, std::string_view path, bool force) {
  auto t = open_target(repo_path, path);
  if (!t) return std::move(t).error();
  auto sm = lookup(t->repo.get(), t->rel);
  if (!sm) return std::move(sm).error();
  if (!force)
    if (auto clean = ensure_submodule_is_clean(sm->get()); !clean) return clean;
  if (!exists_no_follow(t->dir)) return success();
  if (auto absorbed = absorb_git_dir(ctx, repo_path, *t); !absorbed) return absorbed;
  return remove_path(t->dir);
}

namespace {

// Drops the first of `names` that ".gitmodules" declares a section of, with git's own config
// writer: every other byte of the file (line ends, comments, spacing) stays as it was, and the
// file is replaced whole through git's lock file.
Result<> drop_gitmodules_section(const ServiceContext& ctx, const fs::path& repo_path, const fs::path& gitmodules,
                                 std::initializer_list<std::string_view> names) {
  const std::string file = gitmodules.string();
  auto listed = run_git_query_bytes(ctx, repo_path, {"config", "--file", file, "--null", "--list"});
  if (!listed) return fail("failed to read " + file);
  std::set<std::string, std::less<>> declared;
  constexpr std::string_view kSection = "submodule.";
  const std::string_view all = *listed;
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t nul = all.find('\0', pos);
    if (nul == std::string_view::npos) nul = all.size();
    std::string_view entry = all.substr(pos, nul - pos);
    pos = nul + 1;
    std::string_view key = entry.substr(0, entry.find('\n'));
    std::size_t last_dot = key.rfind('.');
    if (!key.starts_with(kSection) || last_dot == std::string_view::npos || last_dot <= kSection.size()) continue;
    declared.emplace(key.substr(kSection.size(), last_dot - kSection.size()));
  }
  for (std::string_view name : names) {
    if (!declared.contains(name)) continue;
    auto run = run_git_command(ctx, repo_path,
                               {"config", "--file", file, "--remove-section", "submodule." + std::string(name)});
    if (!run) return fail("failed to write " + file);
    return success();
  }
  return success();
}

}  // namespace

Result<> remove_submodule(const ServiceContext& ctx, const fs::path& repo_path, std::string_view path, bool force) {
  auto t = open_target(repo_path, path);
  if (!t) return std::move(t).error();
  auto sm = lookup(t->repo.get(), t->rel);
  if (!sm) return std::move(sm).error();
  if (!force)
    if (auto clean = ensure_submodule_is_clean(sm->get()); !clean) return clean;
  std::string name = git_submodule_name(sm->get()) ? git_submodule_name(sm->get()) : t->rel;
  if (exists_no_follow(t->dir)) {
    if (auto absorbed = absorb_git_dir(ctx, repo_path, *t); !absorbed) return absorbed;
    if (auto removed = remove_path(t->dir); !removed) return removed;
  }
  fs::path gitmodules = t->root / ".gitmodules";
  if (fs::exists(gitmodules)) {
    if (auto dropped = drop_gitmodules_section(ctx, repo_path, gitmodules, {name, t->rel}); !dropped) return dropped;
    auto left = read_file(gitmodules);
    if (!left) return fail("failed to read " + gitmodules.string());
    if (is_blank(*left)) {
      std::error_code ec;
      if (!fs::remove(gitmodules, ec) || ec) return fail("failed to remove " + gitmodules.string());
    }
  }
  git_index* index = nullptr;
  if (int rc = git_repository_index(&index, t->repo.get()); rc < 0) return fail_libgit2(rc);
  IndexPtr owned(index);
  if (git_index_remove_bypath(index, t->rel.c_str()) < 0) return fail("failed to remove " + t->rel + " from index");
  if (fs::exists(gitmodules)) {
    if (int rc = git_index_add_bypath(index, ".gitmodules"); rc < 0) return fail_libgit2(rc);
  } else {
    git_index_remove_bypath(index, ".gitmodules");
    git_error_clear();
  }
  if (int rc = git_index_write(index); rc < 0) return fail_libgit2(rc);
  return success();
}

std::string skipped_submodule_command(std::string_view name) {
  std::string quoted;
  for (char c : name) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return "echo 'Submodule " + quoted + " has local changes. Please update manually.'";
}

Result<> post_operation_submodule_sync(ServiceContext& ctx, const fs::path& repo_path, std::string_view repo_id) {
  Libgit2Error err;
  auto repo = open_repository(repo_path, &err);
  if (!repo) return fail(err.message);
  struct Item {
    std::string name, path;
  };
  std::vector<Item> items;
  auto visit = [](git_submodule* sm, const char*, void* payload) -> int {
    static_cast<std::vector<Item>*>(payload)->push_back(
        {git_submodule_name(sm) ? git_submodule_name(sm) : "unknown", git_submodule_path(sm)});
    return 0;
  };
  if (int rc = git_submodule_foreach(repo->get(), visit, &items); rc < 0) return fail_libgit2(rc);
  for (const auto& item : items) {
    auto sm = lookup(repo->get(), item.path);
    if (!sm) continue;
    git_repository* raw = nullptr;
    if (git_submodule_open(&raw, sm->get()) < 0) {
      git_error_clear();
      continue;  // not checked out
    }
    RepoPtr sub(raw);
    git_status_options opts = GIT_STATUS_OPTIONS_INIT;
    opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED;
    git_status_list* list = nullptr;
    if (int rc = git_status_list_new(&list, sub.get(), &opts); rc < 0) return fail_libgit2(rc);
    StatusListPtr owned_list(list);
    if (git_status_list_entrycount(list) > 0) {
      spdlog::warn("Submodule '{}' skipped: local changes detected.", item.name);
      // Offered to the user, as a task of its own: a slow listener must not hold up the operation.
      hooks::HookRule rule{
          "⚠️ Submodule '" + item.name + "' skipped", {}, skipped_submodule_command(item.name), false};
      ctx.background.post([&ctx, id = std::string(repo_id), action = hooks::proposed_action_from_rule(rule)](
                              std::stop_token) { hooks::send_proposed_actions(ctx, id, {action}); });
      continue;
    }
    git_oid current;
    const git_oid* recorded = git_submodule_head_id(sm->get());
    if (git_reference_name_to_id(&current, sub.get(), "HEAD") < 0 || !recorded || git_oid_equal(&current, recorded)) {
      git_error_clear();
      continue;
    }
    spdlog::info("Syncing submodule '{}' ({} -> {})...", item.name, oid_hex(current), oid_hex(recorded));
    GitRun run;
    run.args = in_tree(repo->get(), repo_path, {"submodule", "update", "--init", "--recursive", "--", item.path});
    run.cwd = repo_path;
    auto result = run_git(ctx, run);
    if (!result.started) spdlog::warn("Failed to execute git submodule update: {}", result.error);
    else if (!result.ok()) spdlog::warn("Failed to update submodule '{}': {}", item.name, result.error);
    else spdlog::info("Submodule '{}' updated successfully.", item.name);
  }
  return success();
}

}  // namespace ostrel::git_core::submodule
