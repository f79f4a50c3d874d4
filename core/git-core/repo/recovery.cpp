/*
 * Finds what an interrupted operation left in a repository or in the run directory, and clears the
 * part that needs no choice from the user. A CloneMarker keeps a file on disk while its clone
 * runs; recover_after_restart treats the markers and commit message files it finds as abandoned,
 * so it must run before this process starts a clone or a commit. It then passes the registered
 * repositories to find_leftovers and logs the answers. find_leftovers is more than a query: it
 * deletes git's merge state files when the merge commit already exists.
 */
#include "repo/recovery.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <map>
#include <set>

#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "repo/registry.h"

namespace ostrel::git_core::repo {
namespace fs = std::filesystem;

namespace {

// True when some process has `file` open (a git that still works on the index).
bool held_open(const fs::path& file) {
  // Linux lists each process as a numbered folder in /proc, whose "fd" folder holds one symlink
  // per open file. The link is compared with `file` as a path, without resolving either, so `file`
  // must be absolute and free of symlinks to match.
  std::error_code ec;
  for (const auto& proc : fs::directory_iterator("/proc", ec)) {
    const std::string name = proc.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end during the scan; its own error code lets the loop pass over it and go on
    // with the next.
    std::error_code fd_ec;
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fd_ec)) {
      std::error_code link_ec;
      if (fs::read_symlink(fd.path(), link_ec) == file) return true;
    }
  }
  return false;
}

// A file that cannot be read gives an empty string, which recover_after_restart takes as no path
// at all.
std::string trimmed_file(const fs::path& file) {
  return std::string(trim_unicode_white_space(read_file(file).value_or("")));
}

// The commits listed in MERGE_HEAD, one per line.
std::vector<std::string> merge_heads(const fs::path& git_dir) {
  // Without a MERGE_HEAD the stream fails to open and the list stays empty, which the callers read
  // as no merge. A merge of several branches has one line for each.
  std::vector<std::string> out;
  std::ifstream in(git_dir / "MERGE_HEAD");
  for (std::string line; std::getline(in, line);)
    if (!trim_unicode_white_space(line).empty()) out.emplace_back(trim_unicode_white_space(line));
  return out;
}

// Whether HEAD is a commit whose parents include every commit of MERGE_HEAD.
bool merge_commit_made(git_repository* repo, const std::vector<std::string>& heads) {
  git_oid head;
  // HEAD names no commit on a branch that has none yet, so no merge can have been committed.
  if (git_reference_name_to_id(&head, repo, "HEAD") < 0) {
    git_error_clear();
    return false;
  }
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &head) < 0) {
    git_error_clear();
    return false;
  }
  CommitPtr commit(raw);
  std::set<std::string> parents;
  for (unsigned i = 0; i < git_commit_parentcount(commit.get()); ++i)
    parents.insert(oid_hex(*git_commit_parent_id(commit.get(), i)));
  for (const auto& h : heads)
    if (!parents.count(h)) return false;
  // The loop above passes on an empty list, so that case is excluded here. More than one parent is
  // required too. With MERGE_HEAD listing B, a HEAD with parents A and B is the finished merge; a
  // HEAD whose only parent is B is an ordinary commit on top of it.
  return !heads.empty() && parents.size() > 1;
}

// "refs/ostrel/<operation>/<stamp>/before" references without their "after": restore points
// whose operation never reached its end.
std::vector<std::pair<std::string, std::string>> unfinished_restore_points(git_repository* repo) {
  std::vector<std::pair<std::string, std::string>> out;
  git_reference_iterator* raw = nullptr;
  if (git_reference_iterator_glob_new(&raw, repo, "refs/ostrel/*") < 0) {
    git_error_clear();
    return out;
  }
  // The names are gathered in full before any is judged, since a "before" may be listed ahead of
  // its "after".
  std::set<std::string> names;
  std::map<std::string, std::string> targets;
  git_reference* ref = nullptr;
  while (git_reference_next(&ref, raw) == 0) {
    ReferencePtr owned(ref);
    names.insert(git_reference_name(ref));
    // A symbolic reference has no id of its own: its name still counts, but its commit is later
    // given as an empty string.
    if (const git_oid* id = git_reference_target(ref)) targets[git_reference_name(ref)] = oid_hex(*id);
  }
  git_error_clear();
  git_reference_iterator_free(raw);
  for (const auto& name : names) {
    if (!name.ends_with("/before")) continue;
    std::string base = name.substr(0, name.size() - std::string_view("/before").size());
    // For example, refs/ostrel/merge/17/before without refs/ostrel/merge/17/after yields the base
    // refs/ostrel/merge/17 and the commit that "before" points to.
    if (!names.count(base + "/after")) out.emplace_back(base, targets[name]);
  }
  return out;
}

fs::path clone_markers(const ServiceContext& g) { return g.run_dir / "clones"; }

}  // namespace

std::vector<Leftover> find_leftovers(const fs::path& path) {
  std::vector<Leftover> found;
  Libgit2Error err;
  auto opened = open_repository(path, &err);
  // A repository that cannot be opened gives the same empty list as one with nothing left over.
  if (!opened) return found;
  git_repository* repo = opened->get();
  // In a linked worktree this is the worktree's own git folder, where its index.lock and
  // MERGE_HEAD are kept.
  const fs::path git_dir = git_repository_path(repo);
  std::error_code ec;

  const fs::path lock = git_dir / "index.lock";
  if (fs::exists(lock, ec) && !held_open(lock))
    found.push_back({"stale index.lock",
                     "No Git process holds " + lock.string() +
                         ": the command that made it was stopped. Remove the file once no Git command runs on this "
                         "repository."});

  auto heads = merge_heads(git_dir);
  if (!heads.empty()) {
    // Git takes the repository to be in the middle of a merge for as long as MERGE_HEAD exists,
    // even when the commit is there.
    if (merge_commit_made(repo, heads)) {
      // The merge commit exists: only git's own clean-up after it was missed.
      for (const char* f : {"MERGE_HEAD", "MERGE_MSG", "MERGE_MODE", "AUTO_MERGE"}) fs::remove(git_dir / f, ec);
      spdlog::info("Finished an interrupted merge whose commit was made repo={}", path.string());
    } else {
      found.push_back({"merge in progress",
                       "Resolve the conflicts and commit to finish the merge, or abort it (git merge --abort)."});
    }
  }
  // Git keeps the state of a rebase in one folder or the other, depending on the backend it used.
  if (fs::exists(git_dir / "rebase-merge", ec) || fs::exists(git_dir / "rebase-apply", ec))
    found.push_back({"rebase in progress",
                     "Continue the rebase (git rebase --continue), or abort it (git rebase --abort) to return to "
                     "where it began."});
  if (fs::exists(git_dir / "CHERRY_PICK_HEAD", ec))
    found.push_back({"cherry-pick in progress",
                     "Continue the cherry-pick (git cherry-pick --continue), or abort it (git cherry-pick --abort)."});
  if (fs::exists(git_dir / "REVERT_HEAD", ec))
    found.push_back(
        {"revert in progress", "Continue the revert (git revert --continue), or abort it (git revert --abort)."});
  for (const auto& [base, before] : unfinished_restore_points(repo))
    found.push_back({"unfinished restore point " + base,
                     "The operation stopped before its end; the state before it is commit " + before +
                         " (undo: git reset --keep " + before + ")."});
  return found;
}

CloneMarker::CloneMarker(const ServiceContext& g, const fs::path& target) {
  std::error_code ec;
  // Must be constructed before the clone creates its target. Start-up deletes whatever a marker
  // names, so a target that already exists must not get one; marker_ then stays empty and the
  // destructor does nothing.
  if (g.run_dir.empty() || fs::exists(target, ec)) return;
  const fs::path dir = clone_markers(g);
  fs::create_directories(dir, ec);
  fs::path marker = dir / (new_uuid_v4() + ".path");
  try {
    // Stored as an absolute path because a restarted service may run from another working
    // directory.
    write_file_atomic(marker, fs::absolute(target).lexically_normal().string(), 0600);
    marker_ = marker;
  } catch (const std::exception& e) {
    spdlog::warn("Failed to mark a clone as begun path={} error={}", target.string(), e.what());
  }
}

// Runs whether the clone succeeded or failed, so a marker normally outlasts its clone only when
// the process ended without unwinding.
CloneMarker::~CloneMarker() {
  if (marker_.empty()) return;
  std::error_code ec;
  fs::remove(marker_, ec);
}

void recover_after_restart(ServiceContext& g) {
  if (g.run_dir.empty()) return;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(g.run_dir, ec)) {
    if (!entry.path().filename().string().starts_with("COMMIT_EDITMSG_")) continue;
    spdlog::info("Removing the message file of a commit that never finished file={}", entry.path().string());
    fs::remove(entry.path(), ec);
  }
  for (const auto& entry : fs::directory_iterator(clone_markers(g), ec)) {
    fs::path target = trimmed_file(entry.path());
    std::error_code rm_ec;
    // The marker was written only when nothing stood at the target: what is there now is the
    // clone that never finished.
    if (!target.empty() && fs::exists(target, rm_ec)) {
      spdlog::warn("Removing a clone that never finished path={}", target.string());
      fs::remove_all(target, rm_ec);
      if (rm_ec) spdlog::warn("Failed to remove a half-made clone path={} error={}", target.string(), rm_ec.message());
    }
    // The marker stays when the removal failed, so the next start tries again. A target that was
    // never created leaves rm_ec clear, and its marker is removed.
    if (!rm_ec) fs::remove(entry.path(), rm_ec);
  }
  for (const auto& entry : fs::directory_iterator(g.run_dir / "repos", ec)) {
    if (entry.path().extension() != ".path") continue;
    fs::path repo = trimmed_file(entry.path());
    if (repo.empty()) continue;
    // Interrupted merges whose commit exists are finished during this call and do not show up in
    // the log lines below.
    for (const auto& l : find_leftovers(repo))
      spdlog::warn("Repository left half-done repo={} state={} way_out={}", repo.string(), l.what, l.way_out);
  }
}

}  // namespace ostrel::git_core::repo
