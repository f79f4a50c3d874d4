/*
 * Finds and settles what a stopped service or git command left behind: half-made clones, commits
 * of unknown outcome, interrupted merges and stale locks. CloneMarker and CommitMarker write a
 * file before the work and delete it in their destructors, so a file still there tells of work cut
 * short. remove_own_leftovers takes every such file as abandoned and must therefore run while no
 * clone or commit is under way. Findings go to RecoveryReports, kept by repository id under a
 * mutex; current compares them with the repository as it is now, and recovery_actions turns them
 * into proposals.
 */
#include "repo/leftovers.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"
#include "repo/registry.h"

namespace ostrel::git_core::repo {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCommitMessagePrefix = "COMMIT_EDITMSG_";
constexpr std::string_view kCommitRecordSuffix = ".json";
// The second line of a clone marker whose target was an empty folder before the clone.
constexpr std::string_view kKeepFolder = "keep-folder";

// True when some process has `file` open (a git that still works on the index).
bool held_open(const fs::path& file) {
  // Compares the link of each open descriptor under /proc/<pid>/fd with `file`, which must be
  // absolute and free of symbolic links to match. A process whose descriptors cannot be listed is
  // passed over.
  std::error_code ec;
  // Stepped with error codes: a process that ends while it is looked at fails the step, and that
  // ends only the look at that process.
  for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
    const std::string name = proc->path().filename();
    // Only names made of digits are processes; /proc holds other entries too.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fd_ec;
    for (fs::directory_iterator fd(proc->path() / "fd", fd_ec); !fd_ec && fd != end; fd.increment(fd_ec)) {
      std::error_code link_ec;
      if (fs::read_symlink(fd->path(), link_ec) == file) return true;
    }
  }
  return false;
}

std::string trimmed_file(const fs::path& file) {
  return std::string(trim_unicode_white_space(read_file(file).value_or("")));
}

// Trimmed before the cut so that leading blank lines do not count: "\n\nFix x\n\nBody" gives "Fix
// x".
std::string first_line(std::string_view text) {
  text = trim_unicode_white_space(text);
  return std::string(trim_unicode_white_space(text.substr(0, text.find('\n'))));
}

std::set<std::string> parents_of(git_commit* commit) {
  std::set<std::string> parents;
  for (unsigned i = 0; i < git_commit_parentcount(commit); ++i)
    parents.insert(oid_hex(*git_commit_parent_id(commit, i)));
  return parents;
}

// Whether HEAD is a commit whose parents include every commit of MERGE_HEAD.
bool merge_commit_made(git_repository* repo, const std::vector<std::string>& heads) {
  // With B in MERGE_HEAD, a HEAD with parents A and B passes; the HEAD from before the merge lacks
  // B and fails. An empty list would pass the loop unchecked, so it is refused at the end.
  auto commit = head_commit(repo);
  if (!commit) return false;
  auto parents = parents_of(commit->get());
  for (const auto& h : heads)
    if (!parents.count(h)) return false;
  return !heads.empty() && parents.size() > 1;
}

// The writer of the markers and the clean-up both take the folder from here and so agree on it.
fs::path clone_markers(const ServiceContext& ctx) { return ctx.run_dir / "clones"; }

// A half-made clone: the folder the service made goes; a folder that stood there empty is emptied.
void remove_half_made_clone(const fs::path& marker) {
  // An unreadable marker reads as empty text: no folder is touched and only the marker goes.
  std::string text = read_file(marker).value_or("");
  std::string_view rest = text;
  fs::path target = std::string(trim_unicode_white_space(rest.substr(0, rest.find('\n'))));
  // A marker of "/srv/a" alone has the whole folder removed; with "keep-folder" on a second line
  // only its contents go.
  const bool keep_folder = rest.find('\n') != std::string_view::npos &&
                           trim_unicode_white_space(rest.substr(rest.find('\n') + 1)) == kKeepFolder;
  std::error_code ec;
  if (!target.empty() && fs::exists(target, ec)) {
    spdlog::warn("Removing a clone that never finished path={}", target.string());
    if (keep_folder) {
      for (const auto& entry : fs::directory_iterator(target, ec)) {
        // A fresh code for each entry, so that a later success cannot wipe out an earlier failure,
        // which has to keep the marker in place.
        std::error_code rm_ec;
        fs::remove_all(entry.path(), rm_ec);
        if (rm_ec) ec = rm_ec;
      }
    } else {
      fs::remove_all(target, ec);
    }
    if (ec) spdlog::warn("Failed to remove a half-made clone path={} error={}", target.string(), ec.message());
  }
  // A marker stays while its clone could not be removed: the next start tries again.
  if (!ec) fs::remove(marker, ec);
}

// A commit record and its message file: whether the commit landed, told to its repository.
void settle_commit(ServiceContext& ctx, const fs::path& record_file, const fs::path& message_file) {
  // Text that does not parse becomes a null value and fails the object test below. That test has
  // to come first, since indexing a value such as a number would throw; a missing key merely
  // yields null and fails is_string.
  auto read_record = ostrel::json::parse_limited(read_file(record_file).value_or(""));
  nlohmann::json record = read_record.ok() ? *std::move(read_record) : nlohmann::json();
  const std::string message = read_file(message_file).value_or("");
  if (!record.is_object() || !record["repo_id"].is_string() || !record["path"].is_string() ||
      !record["head_before"].is_string())
    return;
  const std::string repo_id = record["repo_id"];
  const fs::path path = record["path"].get<std::string>();
  const std::string before = record["head_before"];
  Libgit2Error err;
  auto opened = open_repository(path, &err);
  // Nothing is reported for a repository that does not open, yet the caller still removes both
  // files.
  if (!opened) return;
  // If HEAD was A and is now B with the summary "Fix x", the same as in the message file, the
  // commit landed. A HEAD still at A did not move, so an equal summary there proves nothing.
  const std::string summary = first_line(message);
  auto head = head_commit(opened->get());
  const std::string head_id = head ? oid_hex(*git_commit_id(head->get())) : "";
  // git writes the commit before it moves HEAD, so a moved HEAD whose message is this one is it.
  const bool landed = head && head_id != before &&
                      first_line(git_commit_message(head->get()) ? git_commit_message(head->get()) : "") == summary;
  Leftover l;
  // The outcome leaves no state in the repository to check later, so it is marked to be told once
  // and then dropped by RecoveryReports::current.
  l.settled = true;
  if (landed) {
    l.what = "commit landed";
    l.action = "Check the commit made when the git service stopped";
    l.severity = "medium";
    l.way_out = "The git service stopped while it committed \"" + summary + "\", after Git had made the commit " +
                short_id(head_id) + ". It is in the history: check it there before committing again.";
    spdlog::info("A commit landed before the service stopped repo={} commit={}", path.string(), head_id);
  } else {
    // The whole message goes into the report, because its file is deleted right after this and the
    // text would be lost.
    l.what = "commit not made";
    l.action = "Commit again: the git service stopped before the commit was made";
    l.severity = "high";
    l.way_out = "The git service stopped before Git made the commit \"" + summary +
                "\"; nothing was committed and the staged changes are as they were. Its message was:\n" + message;
    spdlog::warn("A commit never landed before the service stopped repo={}", path.string());
  }
  // Without a recovery store the outcome is found only in the log.
  if (ctx.recovery) ctx.recovery->add(repo_id, {l});
}

}  // namespace

// A shorter id comes back whole, and an empty one stays empty.
std::string short_id(std::string_view id) { return std::string(id.substr(0, 7)); }

// One id per line, several when more than one branch is merged at once. A missing file gives an
// empty list, which callers read as no merge in progress.
std::vector<std::string> merge_heads(const fs::path& git_dir) {
  std::vector<std::string> out;
  const std::string text = read_file(git_dir / "MERGE_HEAD").value_or("");
  for (std::string_view line : split_lines(text))
    if (!trim_unicode_white_space(line).empty()) out.emplace_back(trim_unicode_white_space(line));
  return out;
}

// Resolves HEAD through its branch. A branch without commits, or an id that is no readable commit,
// gives none with libgit2's error cleared.
std::optional<CommitPtr> head_commit(git_repository* repo) {
  git_oid head;
  if (git_reference_name_to_id(&head, repo, "HEAD") < 0) {
    git_error_clear();
    return std::nullopt;
  }
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &head) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  return CommitPtr(raw);
}

// An operation is unfinished when its "/before" ref has no "/after" beside it. For example,
// "refs/ostrel/rebase/17/before" alone gives the base "refs/ostrel/rebase/17" and the operation
// "rebase"; once "refs/ostrel/rebase/17/after" exists, nothing is reported.
std::vector<UnfinishedPoint> unfinished_restore_points(git_repository* repo) {
  std::vector<UnfinishedPoint> out;
  git_reference_iterator* raw = nullptr;
  if (git_reference_iterator_glob_new(&raw, repo, "refs/ostrel/*") < 0) {
    git_error_clear();
    return out;
  }
  // All names are gathered first, because whether a "/before" has its partner is known only after
  // the last ref was read.
  std::set<std::string> names;
  std::map<std::string, std::string> targets;
  git_reference* ref = nullptr;
  while (git_reference_next(&ref, raw) == 0) {
    ReferencePtr owned(ref);
    names.insert(git_reference_name(ref));
    // A symbolic ref has no id of its own and gets no entry, so its commit reads as empty text
    // further down.
    if (const git_oid* id = git_reference_target(ref)) targets[git_reference_name(ref)] = oid_hex(*id);
  }
  // The loop normally ends on libgit2's end-of-iteration code, which must not linger as an error.
  git_error_clear();
  git_reference_iterator_free(raw);
  constexpr std::string_view kPrefix = "refs/ostrel/";
  for (const auto& name : names) {
    if (!name.ends_with("/before") || !name.starts_with(kPrefix)) continue;
    std::string base = name.substr(0, name.size() - std::string_view("/before").size());
    if (names.count(base + "/after")) continue;
    std::string rest = base.substr(kPrefix.size());
    out.push_back({base, rest.substr(0, rest.find('/')), targets[name]});
  }
  return out;
}

std::string operation_name(std::string_view word) {
  if (word == "cherry_pick") return "cherry-pick";
  if (word == "interactive_rebase") return "interactive rebase";
  return std::string(word);
}

// Only looks and changes nothing. The first text of each finding is also the key by which
// RecoveryReports::current recognises it later, so it must stay the same from call to call and
// differ between findings.
std::vector<Leftover> find_leftovers(const fs::path& path) {
  std::vector<Leftover> found;
  Libgit2Error err;
  auto opened = open_repository(path, &err);
  if (!opened) return found;
  git_repository* repo = opened->get();
  const fs::path git_dir = git_repository_path(repo);
  std::error_code ec;

  // A lock that some process still has open belongs to running work and is not reported.
  const fs::path lock = git_dir / "index.lock";
  if (fs::exists(lock, ec) && !held_open(lock))
    found.push_back({"stale index.lock",
                     "No Git process holds " + lock.string() +
                         ": the command that made it was stopped. Remove the file once no Git command runs on this "
                         "repository; until then Git refuses every change of the index.",
                     "Remove the stale index.lock", "high"});
  if (!merge_heads(git_dir).empty())
    found.push_back({"merge in progress",
                     "Resolve the conflicts and commit to finish the merge, or abort it (git merge --abort).",
                     "Finish or abort the interrupted merge", "high"});
  // Git keeps a rebase in one of two folders, depending on how it applies the commits.
  if (fs::exists(git_dir / "rebase-merge", ec) || fs::exists(git_dir / "rebase-apply", ec))
    found.push_back({"rebase in progress",
                     "Continue the rebase (git rebase --continue), or abort it (git rebase --abort) to return to "
                     "where it began.",
                     "Finish or abort the interrupted rebase", "high"});
  if (fs::exists(git_dir / "CHERRY_PICK_HEAD", ec))
    found.push_back({"cherry-pick in progress",
                     "Continue the cherry-pick (git cherry-pick --continue), or abort it (git cherry-pick --abort).",
                     "Finish or abort the interrupted cherry-pick", "high"});
  if (fs::exists(git_dir / "REVERT_HEAD", ec))
    found.push_back({"revert in progress",
                     "Continue the revert (git revert --continue), or abort it (git revert --abort).",
                     "Finish or abort the interrupted revert", "high"});
  // The base in the first text keeps several unfinished points of one repository apart.
  for (const auto& p : unfinished_restore_points(repo))
    found.push_back({"unfinished restore point " + p.base,
                     "The " + operation_name(p.operation) + " stopped before its end; the state before it is commit " +
                         p.before + " (undo: git reset --keep " + p.before + ").",
                     "Review the interrupted " + operation_name(p.operation), "medium"});
  return found;
}

void RecoveryReports::add(const std::string& repo_id, std::vector<Leftover> found) {
  // Leaving out empty lists means an entry in the map stands for something to check.
  if (found.empty()) return;
  std::lock_guard lock(mu_);
  auto& mine = reports_[repo_id];
  for (auto& l : found) mine.push_back(std::move(l));
}

std::vector<Leftover> RecoveryReports::current(const std::string& repo_id, const fs::path& path) {
  {
    // A repository without reports is answered here, sparing it the slower look.
    std::lock_guard lock(mu_);
    if (!reports_.count(repo_id)) return {};
  }
  // Outside the lock: looking at the repository can take a while.
  const auto now = find_leftovers(path);
  std::lock_guard lock(mu_);
  // Searched again because another call may have erased the entry while the lock was released.
  auto it = reports_.find(repo_id);
  if (it == reports_.end()) return {};
  std::vector<Leftover> told, kept;
  for (const auto& l : it->second) {
    // A report tied to a record file is repeated for as long as that file exists and dropped once
    // it is gone.
    if (!l.record.empty()) {
      std::error_code ec;
      if (!fs::exists(l.record, ec)) continue;
      told.push_back(l);
      kept.push_back(l);
      continue;
    }
    // Told now but not kept, so the next call no longer mentions it.
    if (l.settled) {
      told.push_back(l);
      continue;
    }
    // The fresh finding replaces the stored one, so its text fits the present state. Suppose
    // "merge in progress" and a settled "commit landed" are stored: the first call tells both, the
    // next only the merge, and after the merge is finished the entry is erased.
    auto same = std::find_if(now.begin(), now.end(), [&](const Leftover& n) { return n.what == l.what; });
    if (same == now.end()) continue;
    told.push_back(*same);
    kept.push_back(*same);
  }
  if (kept.empty()) reports_.erase(it);
  else it->second = kept;
  return told;
}

// Confirms that an action and its run text were really offered: both must match one report whose
// record file still exists. Reports without a run text never match.
bool RecoveryReports::proposes(const std::string& repo_id, std::string_view name, std::string_view run) {
  std::lock_guard lock(mu_);
  auto it = reports_.find(repo_id);
  if (it == reports_.end()) return false;
  std::error_code ec;
  return std::any_of(it->second.begin(), it->second.end(), [&](const Leftover& l) {
    return !l.record.empty() && !l.run.empty() && l.action == name && l.run == run && fs::exists(l.record, ec);
  });
}

std::vector<gitclient::v1::ProposedAction> recovery_actions(const std::vector<Leftover>& reports) {
  std::vector<gitclient::v1::ProposedAction> out;
  for (const auto& l : reports) {
    gitclient::v1::ProposedAction a;
    a.set_name(l.action);
    a.set_description(l.way_out);
    a.set_category("recovery");
    a.set_severity(l.severity);
    a.set_run(l.run);
    // Without a run text there is nothing to carry out, so the action gets no button label and
    // serves as a guide only.
    if (!l.run.empty()) a.set_primary_label("Undo");
    a.set_guide_only(l.run.empty());
    out.push_back(std::move(a));
  }
  return out;
}

// Must be built before the clone starts, since it notes whether the target was an empty folder at
// that time.
CloneMarker::CloneMarker(const ServiceContext& ctx, const fs::path& target) {
  std::error_code ec;
  if (ctx.run_dir.empty()) return;
  const bool empty_folder = fs::is_directory(target, ec) && fs::is_empty(target, ec);
  // A target that already holds something gets no marker, because the clean-up would delete
  // contents the clone did not make.
  if (fs::exists(target, ec) && !empty_folder) return;
  const fs::path dir = clone_markers(ctx);
  fs::create_directories(dir, ec);
  fs::path marker = dir / (new_uuid_v4() + ".path");
  // Stored as an absolute path, since the clean-up may run from another current directory.
  std::string text = fs::absolute(target).lexically_normal().string();
  if (empty_folder) text += "\n" + std::string(kKeepFolder);
  // Without the marker only the clean-up after a crash is lost, never the clone itself.
  if (auto written = write_file_atomic(marker, text, 0600); written) marker_ = marker;
  else spdlog::warn("Failed to mark a clone as begun path={} error={}", target.string(), written.error().message);
}

// Runs after a failed clone as well as a finished one; what stays behind is the marker of a
// process that died.
CloneMarker::~CloneMarker() {
  if (marker_.empty()) return;
  std::error_code ec;
  fs::remove(marker_, ec);
}

CommitMarker::CommitMarker(const fs::path& message_file, std::string_view repo_id, const fs::path& repo,
                           std::string_view head_before) {
  // The suffix is appended to the whole name, "COMMIT_EDITMSG_x" giving "COMMIT_EDITMSG_x.json",
  // so remove_own_leftovers can strip it to find the message. It searches only run_dir for names
  // with that prefix, so the message file has to follow both.
  fs::path record = message_file;
  record += std::string(kCommitRecordSuffix);
  nlohmann::json j{
      {"repo_id", std::string(repo_id)}, {"path", repo.string()}, {"head_before", std::string(head_before)}};
  // Without the record only the clean-up after a crash is lost, never the commit itself.
  if (auto written = write_file_atomic(record, j.dump(), 0600); written) record_ = record;
  else spdlog::warn("Failed to record a commit as begun repo={} error={}", repo.string(), written.error().message);
}

CommitMarker::~CommitMarker() {
  if (record_.empty()) return;
  std::error_code ec;
  fs::remove(record_, ec);
}

// Completes a merge only when HEAD already is its commit; otherwise the state stays untouched for
// find_leftovers to report. Calling it before find_leftovers keeps a finished merge from being
// listed as in progress.
std::optional<Leftover> finish_interrupted_merge(const fs::path& path) {
  Libgit2Error err;
  auto opened = open_repository(path, &err);
  if (!opened) return std::nullopt;
  git_repository* repo = opened->get();
  const fs::path git_dir = git_repository_path(repo);
  auto heads = merge_heads(git_dir);
  if (heads.empty() || !merge_commit_made(repo, heads)) return std::nullopt;
  // The merge commit exists: only git's own clean-up after it was missed.
  std::error_code ec;
  // Files that do not exist are no error, so a clean-up cut short halfway can be completed.
  for (const char* f : {"MERGE_HEAD", "MERGE_MSG", "MERGE_MODE", "AUTO_MERGE"}) fs::remove(git_dir / f, ec);
  auto head = head_commit(repo);
  const std::string id = head ? oid_hex(*git_commit_id(head->get())) : "";
  spdlog::info("Finished an interrupted merge whose commit was made repo={} commit={}", path.string(), id);
  return Leftover{"merge finished",
                  "Git had made the merge commit " + short_id(id) +
                      " when the git service stopped; the merge state it left was removed, so the merge is done.",
                  "Interrupted merge finished", "low", true};
}

void remove_own_leftovers(ServiceContext& ctx) {
  if (ctx.run_dir.empty()) return;
  std::error_code ec;
  // Listed first because the files are deleted below, and a folder should not change while it is
  // being read.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(ctx.run_dir, ec))
    if (entry.path().filename().string().starts_with(kCommitMessagePrefix)) left.push_back(entry.path());
  for (const auto& file : left) {
    // Records are settled before any file goes, as settling needs the message beside the record. A
    // message without a record is removed with no report.
    if (file.extension().string() != kCommitRecordSuffix) continue;
    fs::path message = file;
    message.replace_extension();
    settle_commit(ctx, file, message);
  }
  for (const auto& file : left) {
    spdlog::info("Removing the message file of a commit that never finished file={}", file.string());
    fs::remove(file, ec);
  }
  // A missing clones folder sets the error code and gives an empty loop.
  for (const auto& entry : fs::directory_iterator(clone_markers(ctx), ec)) remove_half_made_clone(entry.path());
}

std::vector<std::pair<std::string, fs::path>> registered_repositories(const ServiceContext& ctx) {
  std::vector<std::pair<std::string, fs::path>> out;
  if (ctx.run_dir.empty()) return out;
  std::error_code ec;
  // Each "<id>.path" file holds the path of one repository: "ab12.path" gives the id "ab12" with
  // the path inside. Other files and empty ones are skipped, and a missing folder gives an empty
  // list.
  for (const auto& entry : fs::directory_iterator(ctx.run_dir / "repos", ec)) {
    if (entry.path().extension() != ".path") continue;
    fs::path repo = trimmed_file(entry.path());
    if (repo.empty()) continue;
    out.emplace_back(entry.path().stem().string(), std::move(repo));
  }
  return out;
}

}  // namespace ostrel::git_core::repo
