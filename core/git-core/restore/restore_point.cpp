/*
 * Brackets a history rewrite with a before and an after reference, and turns the pair into the
 * saved record. Prepare gathers the branch, starting commit and upstream relation into a
 * PendingRestorePoint, which carries them across the operation to finalize. Finalize compares the
 * new HEAD with that starting commit, then either deletes the pair or writes the after reference,
 * purges the old restore point and saves the new record, in that order. An interrupted operation
 * has its pending value rebuilt from the before reference and goes through the same finalize.
 * Upstream lookup and reference deletion are best effort: they clear libgit2's error and carry on.
 */
#include "restore/restore_point.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/libgit2.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "repo/head_state.h"
#include "repo/remote_config.h"
#include "restore/saved_index.h"
#include "restore/status_walk.h"
#include "status/engine.h"
#include "status/fingerprint.h"

namespace ostrel::git_core::restore {

namespace {

// HEAD is detached while a rebase is stopped, so the branch name has to come from git's state
// folder: "rebase-merge" or "rebase-apply", depending on the rebase backend.
std::optional<std::string> head_name_of_stopped_rebase(git_repository* repo) {
  std::filesystem::path gitdir = git_repository_path(repo);
  for (const char* folder : {"rebase-merge", "rebase-apply"}) {
    std::ifstream f(gitdir / folder / "head-name", std::ios::binary);
    if (!f) continue;
    std::stringstream ss;
    ss << f.rdbuf();
    std::string name(trim_ascii_white_space(ss.str()));
    // A rebase started on a detached HEAD has no branch name in this file; such content fails the
    // prefix test and the next folder is tried.
    if (name.size() >= 11 && name.starts_with("refs/heads/")) return name;
  }
  return std::nullopt;
}

// Lowercase hex without padding: 1700000000 seconds becomes "6553f100". A clock before 1970 gives
// "0".
std::string hex_seconds_now() {
  auto secs =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(secs < 0 ? 0 : secs));
  return buf;
}

// Fills the outputs as far as the lookups get, and treats each failure as a missing answer. The
// upstream name can therefore be set while reachable stays false, for example when the name no
// longer resolves to a commit. On the early returns *upstream is left untouched, so callers pass
// an empty one.
void upstream_of(git_repository* repo, const std::string& branch_ref, const git_oid& head,
                 std::optional<std::string>* upstream, bool* reachable) {
  *reachable = false;
  if (!branch_ref.starts_with("refs/heads/")) return;
  git_reference* branch = nullptr;
  // git_branch_lookup wants the short name: dropping the 11 characters of "refs/heads/" turns
  // "refs/heads/topic/a" into "topic/a".
  if (git_branch_lookup(&branch, repo, branch_ref.substr(11).c_str(), GIT_BRANCH_LOCAL) < 0) {
    git_error_clear();
    return;
  }
  ReferencePtr owned(branch);
  git_reference* up = nullptr;
  if (repo::lookup_upstream(&up, repo, branch) < 0) {
    git_error_clear();
    return;
  }
  ReferencePtr owned_up(up);
  std::string name = git_reference_name(up);
  // The record can only be serialized as UTF-8, so one such name would keep the whole record from
  // being saved. The branch is treated as having no upstream instead.
  if (!is_valid_utf8(name)) return;
  *upstream = name;
  git_object* target = nullptr;
  if (git_revparse_single(&target, repo, name.c_str()) < 0) {
    git_error_clear();
    return;
  }
  ObjectPtr owned_target(target);
  git_object* peeled = nullptr;
  if (git_object_peel(&peeled, target, GIT_OBJECT_COMMIT) < 0) {
    git_error_clear();
    return;
  }
  ObjectPtr owned_peeled(peeled);
  const git_oid* up_oid = git_object_id(peeled);
  // git_graph_descendant_of does not count a commit as its own descendant, so equal tips need this
  // separate test.
  if (git_oid_equal(up_oid, &head)) {
    *reachable = true;
    return;
  }
  // Asks whether head is an ancestor of the upstream tip. The result is 1 for yes, 0 for no and
  // negative for an error; an error counts as not reachable.
  int rc = git_graph_descendant_of(repo, up_oid, &head);
  if (rc < 0) git_error_clear();
  *reachable = rc == 1;
}

}  // namespace

// Points the name at target whether or not the reference exists: an existing one is moved,
// otherwise it is created.
Result<> write_named_ref(git_repository* repo, const std::string& name, const git_oid& target,
                         std::string_view reflog_text) {
  // libgit2 expects a NUL-terminated message, which a string_view does not guarantee.
  std::string log(reflog_text);
  git_reference* existing = nullptr;
  int rc = git_reference_lookup(&existing, repo, name.c_str());
  if (rc == 0) {
    ReferencePtr owned(existing);
    git_reference* moved = nullptr;
    rc = git_reference_set_target(&moved, existing, &target, log.c_str());
    if (rc < 0) return git_failure("GIT.REBASE.CHECKPOINT.REF_FAILED", name, last_libgit2_error(rc));
    git_reference_free(moved);
    return success();
  }
  git_error_clear();
  git_reference* created = nullptr;
  // The 1 is the force flag: a reference of this name that appeared since the lookup is
  // overwritten rather than reported as an error.
  rc = git_reference_create(&created, repo, name.c_str(), &target, 1, log.c_str());
  if (rc < 0) return git_failure("GIT.REBASE.CHECKPOINT.REF_FAILED", name, last_libgit2_error(rc));
  git_reference_free(created);
  return success();
}

// A missing reference is fine. Cleanup relies on this, because the after reference does not exist
// until finalize writes it.
void delete_ref_if_exists(git_repository* repo, const std::string& name) {
  git_reference* ref = nullptr;
  if (git_reference_lookup(&ref, repo, name.c_str()) < 0) {
    git_error_clear();
    return;
  }
  ReferencePtr owned(ref);
  if (git_reference_delete(ref) < 0) git_error_clear();
}

void cleanup_pending_restore_point(git_repository* repo, const PendingRestorePoint& pending) {
  delete_ref_if_exists(repo, pending.before_ref);
  delete_ref_if_exists(repo, pending.after_ref);
}

void purge_restore_point(const ServiceContext& ctx, git_repository* repo, std::string_view repo_id) {
  // The record is the only place here that names the two references, so it is loaded first and
  // cleared after they are deleted. If the purge is cut short before that, a later one can still
  // find them.
  auto record = load_restore_point_record(ctx, repo_id);
  if (!record) return;
  delete_ref_if_exists(repo, record->before_ref);
  delete_ref_if_exists(repo, record->after_ref);
  clear_restore_point_record(ctx, repo_id);
  clear_index_copy(ctx, repo_id);
}

Result<std::string> restore_point_status_fingerprint(ServiceContext& ctx, git_repository* repo) {
  auto walk = walk_status_fingerprint(ctx, repo);
  if (!walk.ok()) return walk.error();
  return std::move(walk->fingerprint);
}

// The repository's saved restore point is not touched here: finalize replaces it.
Result<PendingRestorePoint> prepare_restore_point(ServiceContext& /*ctx*/, git_repository* repo,
                                                  std::string_view /*repo_id*/,
                                                  formats::RestorePointOperation operation,
                                                  std::string_view reflog_text,
                                                  std::optional<std::string> before_commit) {
  PendingRestorePoint p;
  p.operation = operation;
  // The stopped rebase is consulted only when HEAD names no local branch; if that finds nothing
  // either, the first error is the one returned.
  if (auto st = repo::current_local_branch_ref(repo, &p.branch_ref); !st.ok()) {
    auto stopped = head_name_of_stopped_rebase(repo);
    if (!stopped) return st.error();
    p.branch_ref = *stopped;
  }
  git_oid head;
  // The length test is needed beside the parse, because git_oid_fromstr reads just the first 40
  // hex digits and ignores what follows.
  if (before_commit) {
    // A caller's pinned commit must name a commit of this repository.
    if (git_oid_fromstr(&head, before_commit->c_str()) < 0 || before_commit->size() != GIT_OID_HEXSZ)
      return git_failure("GIT.REBASE.CHECKPOINT.REF_FAILED", *before_commit, last_libgit2_error(-1));
    git_commit* c = nullptr;
    if (int rc = git_commit_lookup(&c, repo, &head); rc < 0)
      return git_failure("GIT.REBASE.CHECKPOINT.REF_FAILED", *before_commit, last_libgit2_error(rc));
    git_commit_free(c);
  } else if (auto st = repo::current_head_oid(repo, &head); !st.ok()) {
    return st.error();
  }
  // Measured from the pinned commit when one was given, not from the current HEAD.
  upstream_of(repo, p.branch_ref, head, &p.upstream_ref, &p.before_commit_reachable_from_upstream);
  // The uuid keeps apart two restore points made within the same second. Both names are fixed now,
  // though the after reference is written only by finalize.
  std::string base = "refs/ostrel/" + std::string(formats::operation_word(operation)) + "/" + hex_seconds_now() + "-" +
                     new_uuid_v4_hex();
  p.before_ref = base + "/before";
  p.after_ref = base + "/after";
  p.before_commit = oid_hex(head);
  // Written last, after every step that can fail, so an earlier error leaves no reference behind.
  // The reference also keeps the old commit reachable, so git's garbage collection does not prune
  // it.
  if (auto st = write_named_ref(repo, p.before_ref, head, reflog_text); !st.ok()) return st.error();
  return p;
}

Result<std::optional<formats::RestorePointRecord>> finalize_restore_point(
    ServiceContext& ctx, git_repository* repo, std::string_view repo_id, PendingRestorePoint pending,
    std::string_view reflog_text, formats::RebasePlanSummaryRecord plan,
    std::optional<HistorySurgeryMetadata> summary) {
  git_oid head;
  if (auto st = repo::current_head_oid(repo, &head); !st.ok()) return st.error();
  std::optional<std::string> after_fingerprint = pending.after_status_fingerprint;
  // The status walk is run only for a reset, and only when the caller did not supply its result.
  if (pending.reset_mode && !after_fingerprint) {
    auto fp = restore_point_status_fingerprint(ctx, repo);
    if (!fp.ok()) return fp.error();
    after_fingerprint = *fp;
  }
  std::string after = oid_hex(head);
  bool unchanged = after == pending.before_commit;
  // For other operations an equal commit means nothing happened. A reset can leave HEAD in place
  // and still change the status, so it must also have equal fingerprints; without a before
  // fingerprint it counts as changed.
  if (unchanged && (!pending.reset_mode ||
                    (pending.before_status_fingerprint && after_fingerprint == pending.before_status_fingerprint))) {
    cleanup_pending_restore_point(repo, pending);
    return std::optional<formats::RestorePointRecord>{};
  }
  if (auto st = write_named_ref(repo, pending.after_ref, head, reflog_text); !st.ok()) return st.error();
  // Only now does the new restore point replace the previous one: an operation that failed or
  // changed nothing leaves the earlier one as it was.
  purge_restore_point(ctx, repo, repo_id);
  // Derived from the name itself, so the flag and upstream_ref in the record cannot disagree.
  bool has_upstream = pending.upstream_ref.has_value();
  auto record = new_restore_point_record(pending.branch_ref, pending.operation, pending.before_commit, after,
                                         pending.before_ref, pending.after_ref, pending.upstream_ref, has_upstream,
                                         pending.before_commit_reachable_from_upstream, plan);
  // The three reset fields are stored together or not at all.
  if (pending.before_status_fingerprint && after_fingerprint && pending.reset_mode) {
    record.before_status_fingerprint = pending.before_status_fingerprint;
    record.after_status_fingerprint = after_fingerprint;
    record.reset_mode = pending.reset_mode;
  }
  if (summary)
    record = with_surgery_metadata(std::move(record), std::move(summary->kind), std::move(summary->label),
                                   std::move(summary->primary_commit), std::move(summary->affected_commits));
  // A failed save is only logged, so a returned record does not prove that the file was written.
  save_restore_point_record(ctx, repo_id, record);
  return std::optional<formats::RestorePointRecord>{std::move(record)};
}

// reset_mode stays unset here, so finalize decides by comparing commits alone. Unlike prepare,
// this does not fall back to a stopped rebase: HEAD must be on a local branch.
Result<std::optional<formats::RestorePointRecord>> finish_interrupted_restore_point(
    ServiceContext& ctx, git_repository* repo, std::string_view repo_id, const std::string& before_ref,
    formats::RestorePointOperation operation, const std::string& before_commit) {
  PendingRestorePoint p;
  p.operation = operation;
  if (auto st = repo::current_local_branch_ref(repo, &p.branch_ref); !st.ok()) return st.error();
  git_oid before;
  if (git_oid_fromstr(&before, before_commit.c_str()) < 0)
    return git_failure("GIT.REBASE.CHECKPOINT.REF_FAILED", before_commit, last_libgit2_error(-1));
  // The upstream relation is worked out afresh, so a fetch since the operation began can change
  // the answer.
  upstream_of(repo, p.branch_ref, before, &p.upstream_ref, &p.before_commit_reachable_from_upstream);
  p.before_commit = before_commit;
  p.before_ref = before_ref;
  // before_ref must end in "/before": those 7 characters are cut off and "/after" is put in their
  // place, which gives the name prepare would have chosen.
  p.after_ref = before_ref.substr(0, before_ref.size() - std::string_view("/before").size()) + "/after";
  return finalize_restore_point(ctx, repo, repo_id, std::move(p),
                                "ostrel " + std::string(formats::operation_word(operation)) + " checkpoint after", {},
                                std::nullopt);
}

// The steps supply the commits and the subject, while the counts supply the wording and the kind,
// so both must describe the same plan.
HistorySurgeryMetadata build_interactive_rebase_surgery_metadata(const std::vector<InteractiveRebasePlanStep>& steps,
                                                                 const formats::RebasePlanSummaryRecord& counts) {
  // These pointers refer into steps and are used only during this call; the result holds copies of
  // the strings.
  std::vector<const InteractiveRebasePlanStep*> changed;
  for (const auto& s : steps)
    if (s.action != RebaseAction::kPick) changed.push_back(&s);
  const InteractiveRebasePlanStep* primary = nullptr;
  // The first step that is not a plain pick stands for the operation. A plan of picks alone uses
  // its first step, and an empty plan has no primary commit.
  if (!changed.empty()) primary = changed.front();
  else if (!steps.empty()) primary = &steps.front();
  HistorySurgeryMetadata m;
  // With nothing but picks, the order is the change, so every commit is listed as affected.
  if (changed.empty()) {
    for (const auto& s : steps) m.affected_commits.push_back(s.commit_id);
  } else {
    for (const auto* s : changed) m.affected_commits.push_back(s->commit_id);
  }
  std::vector<std::string> parts;
  for (auto [count, word] : {std::pair<uint32_t, const char*>{counts.reword_count, "reword"},
                             {counts.squash_count, "squash"},
                             {counts.fixup_count, "fixup"},
                             {counts.drop_count, "drop"}})
    if (count != 0) parts.push_back(std::to_string(count) + " " + word);
  std::string subject = "selected commits";
  if (primary) {
    subject = std::string(trim_unicode_white_space(primary->summary));
    // A blank summary falls back to the first 7 characters of the commit id.
    if (subject.empty()) subject = primary->commit_id.substr(0, 7);
  }
  if (parts.empty()) {
    m.label = "Interactive rebase: reordered " + subject;
  } else {
    std::string joined;
    // One reword and two drops on "Fix parser" give "Interactive rebase: 1 reword, 2 drop (Fix
    // parser)".
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? ", " : "") + parts[i];
    m.label = "Interactive rebase: " + joined + " (" + subject + ")";
  }
  // Two rewords alone give the kind "reword"; adding one drop makes it "interactive_rebase". Only
  // the counts are consulted, so rewords combined with a new order are still "reword".
  bool only_rewords =
      counts.reword_count != 0 && counts.squash_count == 0 && counts.fixup_count == 0 && counts.drop_count == 0;
  m.kind = only_rewords ? "reword" : "interactive_rebase";
  if (primary) m.primary_commit = primary->commit_id;
  return m;
}

}  // namespace ostrel::git_core::restore
