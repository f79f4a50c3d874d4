#include "commands/repo_records.h"

#include "commands/record_json.h"
#include "commands/proto_conversions.h"

namespace ostrel::desktop::commands {

Json to_json(const BranchDetailsPayload& r) {
  Json o = Json::object();
  o["full_ref"] = r.full_ref;
  o["short_name"] = r.short_name;
  o["upstream_ref"] = nullable(r.upstream_ref);
  o["counterpart_ref"] = nullable(r.counterpart_ref);
  o["relation"] = r.relation;
  o["is_active"] = r.is_active;
  o["is_active_upstream"] = r.is_active_upstream;
  o["is_remote"] = r.is_remote || r.full_ref.starts_with("refs/remotes/");
  o["ahead"] = r.ahead;
  o["behind"] = r.behind;
  o["tracked_by"] = r.tracked_by;
  return o;
}

Json to_json(const TagEntryPayload& r) {
  Json o = Json::object();
  o["name"] = r.name;
  o["full_ref"] = r.full_ref;
  o["target"] = nullable(r.target);
  o["kind"] = r.kind;
  o["annotation"] = nullable(r.annotation);
  o["target_object_type"] = nullable(r.target_object_type);
  o["target_is_commit"] = nullable(r.target_is_commit);
  return o;
}

Json to_json(const RemoteRefPayload& r) {
  Json o = Json::object();
  o["name"] = r.name;
  o["urls"] = r.urls;
  return o;
}

Json to_json(const WorktreeEntryPayload& r) {
  Json o = Json::object();
  o["name"] = r.name;
  o["path"] = r.path;
  o["head"] = nullable(r.head);
  o["commit"] = nullable(r.commit);
  o["locked"] = r.locked;
  o["is_main"] = r.is_main;
  o["is_dirty"] = r.is_dirty;
  o["ahead"] = r.ahead;
  o["behind"] = r.behind;
  o["counts_available"] = r.counts_available;
  return o;
}

Json to_json(const SubmodulePayload& r) {
  Json o = Json::object();
  o["name"] = r.name;
  o["path"] = r.path;
  o["url"] = r.url;
  o["head_oid"] = r.head_oid;
  o["is_dirty"] = r.is_dirty;
  return o;
}

Json to_json(const RepoRadarEntryPayload& r) {
  Json o = Json::object();
  o["repo_id"] = nullable(r.repo_id);
  o["head_ref"] = r.head_ref;
  o["change_count"] = r.change_count;
  o["dirty"] = r.dirty;
  o["ahead"] = r.ahead;
  o["behind"] = r.behind;
  o["upstream"] = r.upstream;
  o["has_upstream"] = r.has_upstream;
  o["error"] = r.error;
  o["elapsed_ms"] = r.elapsed_ms;
  o["conflict_active"] = r.conflict_active;
  o["conflict_count"] = r.conflict_count;
  o["conflict_operation"] = r.conflict_operation;
  o["checkpoint_available"] = r.checkpoint_available;
  o["checkpoint_can_undo"] = r.checkpoint_can_undo;
  o["checkpoint_can_redo"] = r.checkpoint_can_redo;
  o["checkpoint_operation"] = r.checkpoint_operation;
  o["checkpoint_reset_mode"] = r.checkpoint_reset_mode;
  o["submodule_dirty_count"] = r.submodule_dirty_count;
  o["potential_conflict_active"] = r.potential_conflict_active;
  o["potential_conflict_count"] = r.potential_conflict_count;
  o["potential_conflict_target"] = r.potential_conflict_target;
  o["potential_conflict_paths"] = r.potential_conflict_paths;
  return o;
}

Json to_json(const ReflogEntryPayload& r) {
  Json o = Json::object();
  o["index"] = r.index;
  o["ref_name"] = r.ref_name;
  o["old_commit"] = r.old_commit;
  o["new_commit"] = r.new_commit;
  o["message"] = r.message;
  o["author"] = r.author;
  o["timestamp"] = r.timestamp;
  return o;
}

Json to_json(const TreeEntryPayload& r) {
  Json o = Json::object();
  o["id"] = r.id;
  o["name"] = r.name;
  o["path"] = r.path;
  o["kind"] = r.kind;
  return o;
}

Json to_json(const CommitDistributionBucketPayload& r) {
  Json o = Json::object();
  o["timestamp"] = r.timestamp;
  o["count"] = r.count;
  return o;
}

Json to_json(const FileChangePayload& r) {
  Json o = Json::object();
  o["path"] = r.path;
  o["status"] = r.status;
  o["additions"] = r.additions;
  o["deletions"] = r.deletions;
  o["binary"] = r.binary;
  put_present(o, "fromPath", r.from_path);
  return o;
}

Json to_json(const DiffHunkOpPayload& r) {
  Json o = Json::object();
  o["kind"] = r.kind;
  o["value"] = r.value;
  return o;
}

Json to_json(const DiffHunkPayload& r) {
  Json o = Json::object();
  o["old_start"] = r.old_start;
  o["old_lines"] = r.old_lines;
  o["new_start"] = r.new_start;
  o["new_lines"] = r.new_lines;
  o["ops"] = to_json_array(r.ops);
  return o;
}

Json to_json(const SyntaxTokenPayload& r) {
  Json o = Json::object();
  o["content"] = r.content;
  o["is_highlighted"] = r.is_highlighted;
  o["token_type"] = r.token_type;
  return o;
}

Json to_json(const SemanticLinePayload& r) {
  Json o = Json::object();
  o["old_line_no"] = r.old_line_no;
  o["new_line_no"] = r.new_line_no;
  o["change_type"] = r.change_type;
  o["content"] = r.content;
  o["tokens"] = to_json_array(r.tokens);
  o["old_content"] = nullable(r.old_content);
  o["old_tokens"] = to_json_array(r.old_tokens);
  return o;
}

Json to_json(const SemanticHunkPayload& r) {
  Json o = Json::object();
  o["header"] = r.header;
  o["lines"] = to_json_array(r.lines);
  return o;
}

Json to_json(const SearchResultPayload& r) {
  Json o = Json::object();
  o["kind"] = r.kind;
  o["title"] = r.title;
  o["subtitle"] = r.subtitle;
  o["detail"] = nullable(r.detail);
  o["key"] = r.key;
  return o;
}

Json to_json(const IndexerSnapshotChangePayload& r) {
  Json o = Json::object();
  o["path"] = r.path;
  o["kind"] = r.kind;
  return o;
}

Json to_json(const IndexerSnapshotPayload& r) {
  Json o = Json::object();
  o["repo_id"] = r.repo_id;
  o["generated_at"] = r.generated_at;
  o["changes"] = to_json_array(r.changes);
  return o;
}

Json to_json(const RepoHygieneFilePayload& r) {
  Json o = Json::object();
  o["exists"] = r.exists;
  o["path"] = r.path;
  o["content"] = r.content;
  o["suggested_lines"] = r.suggested_lines;
  return o;
}

Json to_json(const ConflictRevisionPayload& r) {
  Json o = Json::object();
  o["author"] = r.author;
  o["hash"] = r.hash;
  o["message"] = r.message;
  o["timestamp"] = r.timestamp;
  o["content"] = r.content;
  return o;
}

Json to_json(const ConflictFilePayload& r) {
  Json o = Json::object();
  o["path"] = r.path;
  o["base"] = to_json(r.base);
  o["ours"] = to_json(r.ours);
  o["theirs"] = to_json(r.theirs);
  return o;
}

Json to_json(const RebasePlanSummaryPayload& r) {
  Json o = Json::object();
  o["pick_count"] = r.pick_count;
  o["squash_count"] = r.squash_count;
  o["fixup_count"] = r.fixup_count;
  o["drop_count"] = r.drop_count;
  o["reword_count"] = r.reword_count;
  return o;
}

Json to_json(const RebaseCheckpointPayload& r) {
  Json o = Json::object();
  o["branch_ref"] = r.branch_ref;
  o["operation"] = r.operation;
  o["before_commit"] = r.before_commit;
  o["after_commit"] = r.after_commit;
  o["created_at"] = r.created_at;
  o["undone"] = r.undone;
  o["can_undo"] = r.can_undo;
  o["can_redo"] = r.can_redo;
  o["upstream_ref"] = nullable(r.upstream_ref);
  o["branch_has_upstream"] = r.branch_has_upstream;
  o["before_commit_reachable_from_upstream"] = r.before_commit_reachable_from_upstream;
  o["plan"] = r.plan ? to_json(*r.plan) : Json(nullptr);
  o["reset_mode"] = nullable(r.reset_mode);
  o["surgery_kind"] = nullable(r.surgery_kind);
  o["surgery_label"] = nullable(r.surgery_label);
  o["primary_commit"] = nullable(r.primary_commit);
  o["affected_commits"] = r.affected_commits;
  return o;
}

Json to_json(const InteractiveRebaseCommitPayload& r) {
  Json o = Json::object();
  o["commit_id"] = r.commit_id;
  o["summary"] = r.summary;
  o["author"] = r.author;
  o["timestamp"] = r.timestamp;
  o["message"] = r.message;
  return o;
}

std::string compact_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// ---- labels ----

std::string branch_relation_label(std::int32_t relation) {
  static constexpr const char* labels[] = {"unspecified",      "local-only",     "remote-only",
                                           "paired-untracked", "tracked-synced", "tracked-ahead",
                                           "tracked-behind",   "tracked-diverged"};
  auto kind = branch_relation_from_number(relation);
  return labels[kind ? static_cast<int>(*kind) : 0];
}

std::string tag_kind_label(std::int32_t kind) {
  auto k = tag_kind_from_number(kind);
  if (k == gitclient::v1::TAG_KIND_ANNOTATED) return "annotated";
  if (k == gitclient::v1::TAG_KIND_SIGNED) return "signed";
  return "lightweight";
}

std::string rebase_operation_label(std::int32_t operation) {
  static constexpr const char* labels[] = {"rebase", "rebase", "interactive-rebase", "cherry-pick",
                                           "revert", "reset",  "merge"};
  auto op = rebase_operation_from_number(operation);
  return labels[op ? static_cast<int>(*op) : 0];
}

std::optional<std::string> reset_mode_label(std::int32_t mode) {
  // Reset modes travel as a four-valued enumeration: 0 unspecified, then soft, mixed, hard.
  auto m = four_valued_from_number(mode);
  if (!m || *m == 0) return std::nullopt;
  static constexpr const char* labels[] = {"", "soft", "mixed", "hard"};
  return std::string(labels[*m]);
}

std::string branch_short_name(const std::string& full_ref) {
  for (std::string_view prefix : {"refs/heads/", "refs/remotes/"})
    if (full_ref.starts_with(prefix)) return full_ref.substr(prefix.size());
  return full_ref;
}

WorktreeEntryPayload map_worktree_entry(gitclient::v1::WorktreeEntry entry) {
  WorktreeEntryPayload out;
  out.name = entry.name().empty() ? "worktree" : std::move(*entry.mutable_name());
  out.path = std::move(*entry.mutable_path());
  if (entry.has_head() && !entry.head().value().empty()) out.head = entry.head().value();
  if (!entry.commit().empty()) out.commit = std::move(*entry.mutable_commit());
  out.locked = entry.locked();
  out.is_main = entry.is_main();
  out.is_dirty = entry.is_dirty();
  out.ahead = entry.ahead();
  out.behind = entry.behind();
  out.counts_available = entry.counts_available();
  return out;
}

}  // namespace ostrel::desktop::commands
