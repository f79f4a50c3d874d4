#include "restore/work_tree_move.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "status/index_tree.h"

namespace ostrel::git_core::restore {

namespace {

constexpr std::size_t kMostPathsInProcess = 10000;

bool is_attribute_file(std::string_view path) {
  constexpr std::string_view name = ".gitattributes";
  return path.ends_with(name) && (path.size() == name.size() || path[path.size() - name.size() - 1] == '/');
}

bool exists_or_unknown(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// No filter, line-ending conversion or sparse pattern can apply: libgit2 would write files that
// git's checkout writes differently (a filter driver) or not at all (outside a sparse pattern).
bool plain_checkout_rules(git_repository* repo, const std::string& gitdir) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) < 0) {
    git_error_clear();
    return false;
  }
  ConfigPtr cfg(raw);
  for (const char* key : {"core.autocrlf", "core.sparseCheckout", "core.ignoreCase"}) {
    int on = 0;
    int rc = git_config_get_bool(&on, cfg.get(), key);
    if (rc == GIT_ENOTFOUND) {
      git_error_clear();
      continue;
    }
    if (rc < 0 || on) {
      git_error_clear();
      return false;
    }
  }
  for (const char* key : {"core.eol", "core.attributesFile"}) {
    git_config_entry* entry = nullptr;
    int rc = git_config_get_entry(&entry, cfg.get(), key);
    git_config_entry_free(entry);
    if (rc != GIT_ENOTFOUND) return false;
    git_error_clear();
  }
  std::vector<std::string> attribute_files{gitdir + "info/attributes", "/etc/gitattributes"};
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    attribute_files.push_back(std::string(xdg) + "/git/attributes");
  if (const char* home = std::getenv("HOME"); home && *home)
    attribute_files.push_back(std::string(home) + "/.config/git/attributes");
  for (const auto& f : attribute_files)
    if (exists_or_unknown(f)) return false;
  auto outline = status::read_index_outline(gitdir + "index");
  return outline && outline->readable && outline->attribute_files.empty() && outline->gitlinks.empty();
}

Result<TreePtr> commit_tree(git_repository* repo, const std::string& hex) {
  git_oid oid;
  git_commit* commit = nullptr;
  if (int rc = git_oid_fromstr(&oid, hex.c_str()); rc < 0) return internal_error(last_libgit2_error(rc).message);
  if (int rc = git_commit_lookup(&commit, repo, &oid); rc < 0) return internal_error(last_libgit2_error(rc).message);
  CommitPtr owned(commit);
  git_tree* tree = nullptr;
  if (int rc = git_commit_tree(&tree, commit); rc < 0) return internal_error(last_libgit2_error(rc).message);
  return TreePtr(tree);
}

}  // namespace

Result<bool> move_clean_tree_in_process(git_repository* repo, const std::string& from, const std::string& to) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr) return false;
  const std::string root = workdir;
  const std::string gitdir = git_repository_path(repo);
  // A git process holding the index: git's checkout refuses before it touches a file, and says so.
  if (exists_or_unknown(gitdir + "index.lock") || !plain_checkout_rules(repo, gitdir)) return false;
  auto old_tree = commit_tree(repo, from);
  auto new_tree = commit_tree(repo, to);
  if (!old_tree.ok() || !new_tree.ok()) return false;
  git_diff_options dopts;
  git_diff_options_init(&dopts, GIT_DIFF_OPTIONS_VERSION);
  git_diff* raw_diff = nullptr;
  if (git_diff_tree_to_tree(&raw_diff, repo, old_tree->get(), new_tree->get(), &dopts) < 0) {
    git_error_clear();
    return false;
  }
  DiffPtr diff(raw_diff);
  const std::size_t n = git_diff_num_deltas(diff.get());
  if (n > kMostPathsInProcess) return false;
  std::vector<std::string> paths;
  paths.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    if (d->old_file.mode == GIT_FILEMODE_COMMIT || d->new_file.mode == GIT_FILEMODE_COMMIT) return false;
    const bool added = d->status == GIT_DELTA_ADDED;
    const char* path = added ? d->new_file.path : d->old_file.path;
    if (is_attribute_file(path)) return false;
    // An untracked or ignored file, or a folder, where the move puts a file: git's checkout
    // refuses it and names it.
    if (added && exists_or_unknown(root + path)) return false;
    paths.emplace_back(path);
  }
  if (paths.empty()) return false;
  std::vector<char*> names;
  names.reserve(paths.size());
  for (auto& p : paths) names.push_back(p.data());
  git_checkout_options copts;
  git_checkout_options_init(&copts, GIT_CHECKOUT_OPTIONS_VERSION);
  copts.checkout_strategy = GIT_CHECKOUT_SAFE | GIT_CHECKOUT_DONT_OVERWRITE_IGNORED |
                            GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH | GIT_CHECKOUT_DONT_WRITE_INDEX;
  copts.baseline = old_tree->get();
  copts.paths = {names.data(), names.size()};
  // libgit2 finds every conflict before it writes anything: a refusal leaves all as it was.
  if (int rc = git_checkout_tree(repo, reinterpret_cast<git_object*>(new_tree->get()), &copts); rc < 0) {
    Libgit2Error err = last_libgit2_error(rc);
    if (rc == GIT_ECONFLICT) return false;
    return internal_error(err.message);
  }
  git_index* raw_index = nullptr;
  if (int rc = git_repository_index(&raw_index, repo); rc < 0) return internal_error(last_libgit2_error(rc).message);
  IndexPtr index(raw_index);
  // Writing the tree fills the index's cached trees again, so the next proof of a clean tree
  // holds; the tree must be the target's, or the index is not what the move promised.
  git_oid written;
  if (int rc = git_index_write_tree(&written, index.get()); rc < 0)
    return internal_error(last_libgit2_error(rc).message);
  if (!git_oid_equal(&written, git_tree_id(new_tree->get())))
    return internal_error("the index after the move does not hold the target's tree");
  if (int rc = git_index_write(index.get()); rc < 0) return internal_error(last_libgit2_error(rc).message);
  return true;
}

Result<> carry_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path, const std::string& to,
                         std::string_view reflog_text) {
  // A checkout rather than `read-tree -u -m`: read-tree drops the index's tree cache first, so on
  // a large tree it reads every tree of both commits, where the checkout passes over the folders
  // both share; and read-tree overwrites ignored files in the way, which the checkout refuses to.
  // It refreshes the index's file data itself, so clean files are never "not uptodate". The
  // target is a full object id followed by "--": never an option, a branch name or a path.
  GitRun move;
  move.args = {"-c",
               "core.hooksPath=/dev/null",
               "checkout",
               "-q",
               "--no-overwrite-ignore",
               "--no-recurse-submodules",
               "--detach",
               to,
               "--"};
  move.cwd = repo_path;
  move.env = {{"GIT_REFLOG_ACTION", std::string(reflog_text)}};
  GitResult r = run_git(ctx, move);
  if (r.ok()) return success();
  if (!r.started) return internal_error(r.error);
  return failed_precondition(r.error);
}

Result<> move_branch_with_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                                    git_repository* repo, const std::string& branch_ref, const std::string& from,
                                    const std::string& to, std::string_view reflog_text, std::string_view failure_code,
                                    bool proven_clean) {
  git_oid target;
  if (int rc = git_oid_fromstr(&target, to.c_str()); rc < 0)
    return git_failure(failure_code, to, last_libgit2_error(rc));
  git_reference* ref = nullptr;
  if (int rc = git_reference_lookup(&ref, repo, branch_ref.c_str()); rc < 0)
    return git_failure(failure_code, branch_ref, last_libgit2_error(rc));
  ReferencePtr owned(ref);
  bool files_moved = false;
  if (proven_clean) {
    auto in_process = move_clean_tree_in_process(repo, from, to);
    if (!in_process.ok()) return git_failure(failure_code, repo_path.string(), in_process.error().message);
    files_moved = *in_process;
  }
  if (!files_moved)
    if (auto st = carry_work_tree(ctx, repo_path, to, reflog_text); !st.ok()) return st;
  std::string log(reflog_text);
  auto attach = [&] { return git_repository_set_head(repo, branch_ref.c_str()); };
  git_reference* moved = nullptr;
  if (int rc = git_reference_set_target(&moved, ref, &target, log.c_str()); rc < 0) {
    Error e = git_failure(failure_code, branch_ref, last_libgit2_error(rc));
    // The branch still names `from`: the files go back there and HEAD onto the branch again.
    if (carry_work_tree(ctx, repo_path, from, reflog_text).ok() && attach() < 0) git_error_clear();
    return e;
  }
  ReferencePtr owned_moved(moved);
  // Moved in-process, HEAD never left the branch.
  if (files_moved) return success();
  if (int rc = attach(); rc < 0) return git_failure(failure_code, branch_ref, last_libgit2_error(rc));
  return success();
}

}  // namespace ostrel::git_core::restore
