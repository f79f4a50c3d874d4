// The records of the history rewrites: restore points and the commits of an interactive
// rebase.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::rewrite {

// The five counts share one type and are filled by position in rebase_checkpoint_payload, so
// reordering the members would still compile and silently swap the numbers.
struct RebasePlanSummaryPayload {
  std::uint32_t pick_count = 0;
  std::uint32_t squash_count = 0;
  std::uint32_t fixup_count = 0;
  std::uint32_t drop_count = 0;
  std::uint32_t reword_count = 0;
  static constexpr auto fields() {
    using R = RebasePlanSummaryPayload;
    // Each name is a string kept apart from the member, so renaming a member leaves the record's
    // field name as it was.
    return std::tuple{field("pick_count", &R::pick_count), field("squash_count", &R::squash_count),
                      field("fixup_count", &R::fixup_count), field("drop_count", &R::drop_count),
                      field("reword_count", &R::reword_count)};
  }
};

// Filled member by member from the service's checkpoint by rebase_checkpoint_payload. The optional
// texts upstream_ref, surgery_kind, surgery_label and primary_commit are unset when the service
// sent an empty text, so the reader never gets an empty string there, while branch_ref and the two
// commits are passed on even when empty.
struct RebaseCheckpointPayload {
  std::string branch_ref;
  // A fallback for a record built by hand; the mapping from the service overwrites it with the
  // label of the operation.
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
  // Unset when the checkpoint carries no plan, which is different from a plan whose counts are all
  // 0.
  std::optional<RebasePlanSummaryPayload> plan;
  std::optional<std::string> reset_mode;
  std::optional<std::string> surgery_kind;
  std::optional<std::string> surgery_label;
  std::optional<std::string> primary_commit;
  // Keeps the order in which the service listed them; an empty list stays a list and is not turned
  // into null.
  std::vector<std::string> affected_commits;
  static constexpr auto fields() {
    using R = RebaseCheckpointPayload;
    return std::tuple{field("branch_ref", &R::branch_ref),
                      field("operation", &R::operation),
                      field("before_commit", &R::before_commit),
                      field("after_commit", &R::after_commit),
                      field("created_at", &R::created_at),
                      field("undone", &R::undone),
                      field("can_undo", &R::can_undo),
                      field("can_redo", &R::can_redo),
                      field("upstream_ref", &R::upstream_ref),
                      field("branch_has_upstream", &R::branch_has_upstream),
                      field("before_commit_reachable_from_upstream", &R::before_commit_reachable_from_upstream),
                      field("plan", &R::plan),
                      field("reset_mode", &R::reset_mode),
                      field("surgery_kind", &R::surgery_kind),
                      field("surgery_label", &R::surgery_label),
                      field("primary_commit", &R::primary_commit),
                      field("affected_commits", &R::affected_commits)};
  }
};

// None of the members is optional: a text that was not filled in appears as an empty string and a
// missing timestamp as 0.
struct InteractiveRebaseCommitPayload {
  std::string commit_id;
  std::string summary;
  std::string author;
  std::int64_t timestamp = 0;
  std::string message;
  static constexpr auto fields() {
    using R = InteractiveRebaseCommitPayload;
    return std::tuple{field("commit_id", &R::commit_id), field("summary", &R::summary), field("author", &R::author),
                      field("timestamp", &R::timestamp), field("message", &R::message)};
  }
};

}  // namespace ostrel::desktop::commands::rewrite
