#include "restore/after_restart.h"

#include <spdlog/spdlog.h>

#include <optional>

#include "base/libgit2.h"
#include "repo/registry.h"
#include "restore/begun.h"
#include "restore/restore_point.h"

namespace ostrel::git_core::restore {
namespace fs = std::filesystem;
using repo::Leftover;

namespace {

// Whether `ancestor` is HEAD or reachable from it.
bool reaches(git_repository* repo, const git_oid& head, const std::string& ancestor) {
  git_oid a;
  if (git_oid_fromstr(&a, ancestor.c_str()) < 0) return false;
  if (git_oid_equal(&a, &head)) return true;
  int rc = git_graph_descendant_of(repo, &head, &a);
  git_error_clear();
  return rc == 1;
}

// Whether HEAD stands where the operation named `operation`, begun at `before`, puts it: a merge
// (fast-forward or not), a cherry-pick or a revert build on top of it, a rebase may put the branch
// anywhere. A reset is never completed: what it changed besides HEAD is not known.
bool head_is_operation_result(git_repository* repo, const std::string& operation, const std::string& before) {
  auto commit = repo::head_commit(repo);
  if (!commit) return false;
  if (operation == "merge" || operation == "cherry_pick" || operation == "revert")
    return reaches(repo, *git_commit_id(commit->get()), before);
  return operation == "rebase" || operation == "interactive_rebase";
}

// The report of an operation that a killed service left half done, with its undo; none when no
// record was left, or its operation got to its end (the record then goes).
std::optional<Leftover> interrupted_operation(ServiceContext& ctx, const std::string& repo_id, const fs::path& path) {
  auto record = load_begun_rewrite(ctx, repo_id);
  if (!record) return std::nullopt;
  Libgit2Error err;
  auto opened = open_repository(path, &err);
  if (!opened) return std::nullopt;
  if (!begun_rewrite_unfinished(opened->get(), *record)) {
    drop_begun_rewrite(ctx, repo_id);
    return std::nullopt;
  }
  const std::string name = rewrite_label(record->operation);
  Leftover l;
  l.what = "interrupted " + name;
  l.action = "Undo the interrupted " + name;
  l.severity = "high";
  l.run = std::string(repo::kUndoInterruptedRun);
  l.record = *repo::repo_settings_file(ctx, "rebase", repo_id, ".begun.json");
  l.way_out = "The git service stopped in the middle of the " + name + " begun at commit " +
              repo::short_id(record->before_commit) +
              ": the working tree may be only partly rewritten. Undo puts HEAD, the index and the files the " + name +
              " wrote back as they were before it; changes made before it began are kept.";
  return l;
}

// The restore points whose operation reached its end before the service stopped, completed.
void complete_restore_points(ServiceContext& ctx, const std::string& repo_id, const fs::path& path,
                             std::vector<Leftover>& done) {
  Libgit2Error err;
  auto opened = open_repository(path, &err);
  if (!opened) return;
  git_repository* repo = opened->get();
  if (git_repository_state(repo) != GIT_REPOSITORY_STATE_NONE) return;
  for (const auto& p : repo::unfinished_restore_points(repo)) {
    auto op = operation_from_word(p.operation);
    if (!op || *op == RestorePointOperation::kReset) continue;
    auto head = repo::head_commit(repo);
    if (!head) continue;
    const std::string head_id = oid_hex(*git_commit_id(head->get()));
    if (head_id == p.before) {
      // The operation changed nothing: there is nothing to undo.
      delete_ref_if_exists(repo, p.base + "/before");
      spdlog::info("Dropped the restore point of an operation that changed nothing repo={} ref={}", path.string(),
                   p.base);
      continue;
    }
    if (!head_is_operation_result(repo, p.operation, p.before)) continue;
    auto record = finish_interrupted_restore_point(ctx, repo, repo_id, p.base + "/before", *op, p.before);
    if (!record.ok() || !*record) {
      spdlog::warn("Failed to complete an interrupted restore point repo={} ref={} error={}", path.string(), p.base,
                   record.ok() ? "" : record.error().message);
      continue;
    }
    spdlog::info("Completed the restore point of an interrupted operation repo={} ref={}", path.string(), p.base);
    const std::string name = repo::operation_name(p.operation);
    done.push_back({"restore point completed " + p.base,
                    "The " + name + " had reached commit " + repo::short_id(head_id) +
                        " when the git service stopped. Its restore point was completed: undo it from the restore "
                        "point to return to commit " +
                        repo::short_id(p.before) + ".",
                    "Restore point of the interrupted " + name + " kept", "low", true});
  }
}

}  // namespace

std::vector<Leftover> finish_interrupted_operations(ServiceContext& ctx, const std::string& repo_id,
                                                    const fs::path& path) {
  std::vector<Leftover> done;
  if (auto merge = repo::finish_interrupted_merge(path)) done.push_back(std::move(*merge));
  complete_restore_points(ctx, repo_id, path, done);
  return done;
}

Result<std::string> undo_interrupted_operation(ServiceContext& ctx, const std::string& repo_id, const fs::path& path,
                                               std::string_view action_name, std::string_view run) {
  if (run != repo::kUndoInterruptedRun || !ctx.recovery || !ctx.recovery->proposes(repo_id, action_name, run))
    return failed_precondition(
        "This action is not proposed for this repository now, or it changed since it was shown; nothing was run. "
        "Review the current proposals and run one of them.");
  auto undone = undo_interrupted_rewrite(ctx, path, repo_id);
  if (!undone.ok()) return undone.error();
  return std::to_string(*undone) + " files put back";
}

void recover_after_restart(ServiceContext& ctx) {
  if (ctx.run_dir.empty()) return;
  repo::remove_own_leftovers(ctx);
  for (const auto& [id, path] : repo::registered_repositories(ctx)) {
    // An operation killed half way is undone as a whole: its undo is the one report, and nothing
    // of what it left is finished.
    if (auto undo = interrupted_operation(ctx, id, path)) {
      spdlog::warn("Repository left half-done repo={} state={} way_out={}", path.string(), undo->what, undo->way_out);
      if (ctx.recovery) ctx.recovery->add(id, {std::move(*undo)});
      continue;
    }
    auto found = finish_interrupted_operations(ctx, id, path);
    for (auto& l : repo::find_leftovers(path)) found.push_back(std::move(l));
    for (const auto& l : found)
      spdlog::warn("Repository left half-done repo={} state={} way_out={}", path.string(), l.what, l.way_out);
    if (ctx.recovery) ctx.recovery->add(id, std::move(found));
  }
}

}  // namespace ostrel::git_core::restore
