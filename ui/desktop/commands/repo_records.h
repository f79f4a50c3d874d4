// The JSON records the commands answer about repositories, references, history and changes. Each
// is a plain value with one writer that fixes its keys, their order and their JSON types; the
// commands fill them from their replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/bridge.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands {

struct BranchDetailsPayload {
  std::string full_ref;
  std::string short_name;
  std::optional<std::string> upstream_ref;
  std::optional<std::string> counterpart_ref;
  std::string relation = "unspecified";
  bool is_active = false;
  bool is_active_upstream = false;
  bool is_remote = false;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::vector<std::string> tracked_by;
};

struct TagEntryPayload {
  std::string name;
  std::string full_ref;
  std::optional<std::string> target;
  std::string kind = "lightweight";
  std::optional<std::string> annotation;
  std::optional<std::string> target_object_type;
  std::optional<bool> target_is_commit;
};

struct RemoteRefPayload {
  std::string name;
  std::vector<std::string> urls;
  bool operator==(const RemoteRefPayload&) const = default;
};

struct WorktreeEntryPayload {
  std::string name;
  std::string path;
  std::optional<std::string> head;
  std::optional<std::string> commit;
  bool locked = false;
  bool is_main = false;
  bool is_dirty = false;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  bool counts_available = false;
};

struct SubmodulePayload {
  std::string name;
  std::string path;
  std::string url;
  std::string head_oid;
  bool is_dirty = false;
};

struct RepoRadarEntryPayload {
  std::optional<std::string> repo_id;
  std::string head_ref;
  std::uint32_t change_count = 0;
  bool dirty = false;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::string upstream;
  bool has_upstream = false;
  std::string error;
  std::uint64_t elapsed_ms = 0;
  bool conflict_active = false;
  std::uint32_t conflict_count = 0;
  std::string conflict_operation;
  bool checkpoint_available = false;
  bool checkpoint_can_undo = false;
  bool checkpoint_can_redo = false;
  std::string checkpoint_operation;
  std::string checkpoint_reset_mode;
  std::uint32_t submodule_dirty_count = 0;
  bool potential_conflict_active = false;
  std::uint32_t potential_conflict_count = 0;
  std::string potential_conflict_target;
  std::vector<std::string> potential_conflict_paths;
};

struct ReflogEntryPayload {
  std::uint32_t index = 0;
  std::string ref_name;
  std::string old_commit;
  std::string new_commit;
  std::string message;
  std::string author;
  std::int64_t timestamp = 0;
};

struct TreeEntryPayload {
  std::string id;
  std::string name;
  std::string path;
  std::string kind;
};

struct CommitDistributionBucketPayload {
  std::int64_t timestamp = 0;
  std::uint32_t count = 0;
};

struct FileChangePayload {
  std::string path;
  std::string status;
  std::int32_t additions = 0;
  std::int32_t deletions = 0;
  bool binary = false;
  std::optional<std::string> from_path;  // the old path of a renamed file ("fromPath", only then)
};

struct DiffHunkOpPayload {
  std::int32_t kind = 0;
  std::string value;
};

struct DiffHunkPayload {
  std::int32_t old_start = 0;
  std::int32_t old_lines = 0;
  std::int32_t new_start = 0;
  std::int32_t new_lines = 0;
  std::vector<DiffHunkOpPayload> ops;
};

struct SyntaxTokenPayload {
  std::string content;
  bool is_highlighted = false;
  std::string token_type;
};

struct SemanticLinePayload {
  std::int32_t old_line_no = 0;
  std::int32_t new_line_no = 0;
  std::int32_t change_type = 0;
  std::string content;
  std::vector<SyntaxTokenPayload> tokens;
  std::optional<std::string> old_content;
  std::vector<SyntaxTokenPayload> old_tokens;
};

struct SemanticHunkPayload {
  std::string header;
  std::vector<SemanticLinePayload> lines;
};

struct SearchResultPayload {
  std::string kind;
  std::string title;
  std::string subtitle;
  std::optional<std::string> detail;
  std::string key;
};

struct IndexerSnapshotChangePayload {
  std::string path;
  std::int32_t kind = 0;
};

struct IndexerSnapshotPayload {
  std::string repo_id;
  std::uint64_t generated_at = 0;
  std::vector<IndexerSnapshotChangePayload> changes;
};

struct RepoHygieneFilePayload {
  bool exists = false;
  std::string path;
  std::string content;
  std::vector<std::string> suggested_lines;
};

struct ConflictRevisionPayload {
  std::string author;
  std::string hash;
  std::string message;
  std::int64_t timestamp = 0;
  std::string content;
};

struct ConflictFilePayload {
  std::string path;
  ConflictRevisionPayload base;
  ConflictRevisionPayload ours;
  ConflictRevisionPayload theirs;
};

struct RebasePlanSummaryPayload {
  std::uint32_t pick_count = 0;
  std::uint32_t squash_count = 0;
  std::uint32_t fixup_count = 0;
  std::uint32_t drop_count = 0;
  std::uint32_t reword_count = 0;
};

struct RebaseCheckpointPayload {
  std::string branch_ref;
  std::string operation = "rebase";
  std::string before_commit;
  std::string after_commit;
  std::int64_t created_at = 0;
  bool undone = false;
  bool can_undo = false;
  bool can_redo = false;
  std::optional<std::string> upstream_ref;
  bool branch_has_upstream = false;
  bool before_commit_reachable_from_upstream = false;
  std::optional<RebasePlanSummaryPayload> plan;
  std::optional<std::string> reset_mode;
  std::optional<std::string> surgery_kind;
  std::optional<std::string> surgery_label;
  std::optional<std::string> primary_commit;
  std::vector<std::string> affected_commits;
};

struct InteractiveRebaseCommitPayload {
  std::string commit_id;
  std::string summary;
  std::string author;
  std::int64_t timestamp = 0;
  std::string message;
};

Json to_json(const BranchDetailsPayload& r);
Json to_json(const TagEntryPayload& r);
Json to_json(const RemoteRefPayload& r);
Json to_json(const WorktreeEntryPayload& r);
Json to_json(const SubmodulePayload& r);
Json to_json(const RepoRadarEntryPayload& r);
Json to_json(const ReflogEntryPayload& r);
Json to_json(const TreeEntryPayload& r);
Json to_json(const CommitDistributionBucketPayload& r);
Json to_json(const FileChangePayload& r);
Json to_json(const DiffHunkOpPayload& r);
Json to_json(const DiffHunkPayload& r);
Json to_json(const SyntaxTokenPayload& r);
Json to_json(const SemanticLinePayload& r);
Json to_json(const SemanticHunkPayload& r);
Json to_json(const SearchResultPayload& r);
Json to_json(const IndexerSnapshotChangePayload& r);
Json to_json(const IndexerSnapshotPayload& r);
Json to_json(const RepoHygieneFilePayload& r);
Json to_json(const ConflictRevisionPayload& r);
Json to_json(const ConflictFilePayload& r);
Json to_json(const RebasePlanSummaryPayload& r);
Json to_json(const RebaseCheckpointPayload& r);
Json to_json(const InteractiveRebaseCommitPayload& r);

// A list of records as a JSON array, in list order.
template <class R>
Json to_json_array(const std::vector<R>& records) {
  Json out = Json::array();
  for (const auto& r : records) out.push_back(to_json(r));
  return out;
}

// The compact text of a value: no blanks between tokens; bytes that are not UTF-8 are replaced.
std::string compact_text(const Json& value);

// ---- labels of protocol numbers ----

// "local-only" ... "tracked-diverged" for 1 to 7; "unspecified" for any other number.
std::string branch_relation_label(std::int32_t relation);
// "annotated" for 2, "signed" for 3, "lightweight" for any other number.
std::string tag_kind_label(std::int32_t kind);
// "rebase" ... "merge" for 1 to 6; "rebase" for any other number.
std::string rebase_operation_label(std::int32_t operation);
// "soft", "mixed", "hard" for 1 to 3; nothing for any other number.
std::optional<std::string> reset_mode_label(std::int32_t mode);
// The name shown for a branch the service gave no display name: without "refs/heads/" or
// "refs/remotes/" when it starts with one, else the full name itself.
std::string branch_short_name(const std::string& full_ref);

// One worktree of the protocol as the page gets it: "worktree" for an empty name, null for an
// absent or empty head and an empty commit.
WorktreeEntryPayload map_worktree_entry(gitclient::v1::WorktreeEntry entry);

}  // namespace ostrel::desktop::commands
