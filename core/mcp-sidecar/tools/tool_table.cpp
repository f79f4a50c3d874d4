// The 27 tools: their numbers, names, the descriptions advertised in "tools/list" and the
// builder of each one's input schema.
#include "tools/catalogue.h"
#include "tools/input_schemas.h"

namespace ostrel::mcp_sidecar::tools {

namespace {

// A row's place in kTools is its kind number: safety.timeline is 0, operation.preview.merge 21 and
// operation.preview.plan 26. Other code relies on these places, since is_proposal takes 21 and up,
// and is_desktop_context picks 0, 1 and 18 to 20. Inserting or moving a row renumbers its
// neighbours and can send calls to the wrong group. The array has kToolCount rows: one too many
// does not compile, but one too few does, and leaves an empty last row with a null builder.
struct Tool {
  // The text a client sends in tools/call, matched whole by tool_from_name. Names must differ from
  // one another, as the first match wins. routing.cpp also compares against the literal
  // fleet.radar, so renaming that row needs a change there too.
  std::string_view name;
  // What agents are told about the tool, so it has to agree with the code: the proposal texts
  // promise error 10003 when the app is absent, which is the code not_connected_result in
  // routing.cpp gives. Change the two together.
  std::string_view description;
  // Holds the builder's address and not a finished schema: a json object allocates memory and
  // could not sit in a constexpr table, while a function's address can. Rows may share a builder:
  // repository_only_input serves repo.status, repo.refs, worktree.changes and worktree.list, and
  // diff_input the three diff tools. A change to such a builder changes the schema of each tool
  // that uses it.
  nlohmann::json (*input_schema)();
};

// Indexed by kind number.
constexpr Tool kTools[kToolCount] = {
    {"safety.timeline",
     "List read-only Safety Timeline events synthesized from Quarn restore points and reflog movement.",
     &safety_timeline_input},
    {"safety.eventDetails",
     "Read one Safety Timeline event and its safe UI actions without performing recovery or mutation.",
     &safety_event_details_input},
    {"fleet.radar",
     "Summarize multiple local repositories into a read-only attention stack without fetching or mutating disk state.",
     &fleet_radar_input},
    {"repo.brief",
     "One-call situational awareness for a repository: HEAD/branch/upstream with ahead-behind, any in-progress operation (merge/rebase/cherry-pick/revert/bisect), working-tree summary, stash count, aggregated recursive submodule drift, recent commits and detected commit conventions, plus `hints` with the recommended next step. Call this first in a session; it replaces 6-10 raw git calls and its output is compact by design to preserve agent context.",
     &repo_brief_input},
    {"repo.scope",
     "Monorepo scoping: everything an agent needs about ONE subtree (e.g. packages/api) in a single read-only call — working-tree changes under the path, recent commits touching it, churn (commits and distinct authors over a window), and code owners from CODEOWNERS when present. Use it to work on a scoped task without paying for whole-repo context; pair with repo.brief for the repository-level picture.",
     &repo_scope_input},
    {"repo.status", "Summarize repository cleanliness and divergence.", &repository_only_input},
    {"repo.refs", "List refs, remotes, tags, stashes, and HEAD.", &repository_only_input},
    {"repo.branchStack",
     "Explain the current branch relationship to upstream, base candidates and related local branches without creating virtual branches.",
     &repo_branch_stack_input},
    {"repo.conflictPreflight",
     "Predict whether merging a target ref into the current ref will conflict, without mutating HEAD, index or working tree.",
     &repo_conflict_preflight_input},
    {"repo.reflog",
     "Read the local reflog movement timeline for HEAD or another ref without recovering or mutating history.",
     &repo_reflog_input},
    {"repo.history", "Return paged repository history.", &repo_history_input},
    {"commit.details", "Inspect commit metadata and changed files.", &commit_details_input},
    {"worktree.changes", "Summarize staged, unstaged, and untracked worktree changes.", &repository_only_input},
    {"worktree.list",
     "List all git worktrees of a repository (main + linked), one entry per worktree with path, branch or detached HEAD, head SHA and locked/prunable flags. Use this to coordinate parallel agent worktrees: find an existing worktree for a task, or detect leftovers to clean up. Pair with repo.brief({repoPath: <worktree path>}) to inspect one worktree's state.",
     &repository_only_input},
    {"submodule.status", "Inspect submodule state and dirtiness.", &submodule_status_input},
    {"diff.text", "Return the standard text diff payload.", &diff_input},
    {"diff.semantic", "Return the semantic diff payload or fallback metadata.", &diff_input},
    {"diff.semanticFallbacks", "List files that fell back from semantic diff.", &diff_input},
    {"quarn.latestRestorePoint", "Read the latest Quarn history restore point metadata, if available.",
     &quarn_latest_restore_point_input},
    {"quarn.restorePoints", "Read available Quarn history restore point metadata without performing undo/redo.",
     &quarn_restore_points_input},
    {"quarn.restorePointDetails",
     "Read Quarn history restore point details and safety state without performing undo/redo.",
     &quarn_restore_point_details_input},
    {"operation.preview.merge",
     "Propose a merge for human review inside Ostrel. The sidecar never merges; Ostrel opens a preview, the user approves or rejects, and Ostrel executes through its safety pipeline. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog. On completion the result includes the captured restore point (beforeCommit/afterCommit/canUndo) when one was created — tell the user the change is reversible from Ostrel Safety Timeline.",
     &operation_preview_merge_input},
    {"operation.preview.rebase",
     "Propose a rebase for human review inside Ostrel. The sidecar never rebases; Ostrel opens a preview with risk analysis, the user approves or rejects, and Ostrel executes through its safety pipeline with a restore point. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog. On completion the result includes the captured restore point (beforeCommit/afterCommit/canUndo) when one was created — tell the user the change is reversible from Ostrel Safety Timeline.", &operation_preview_rebase_input},
    {"operation.preview.discard",
     "Propose discarding working tree changes for one or more paths. Ostrel shows exactly what would be lost and requires explicit user approval before any file is touched. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog.",
     &operation_preview_discard_input},
    {"operation.preview.reset",
     "Propose a reset (soft/mixed/hard) for human review. Ostrel shows commits at risk and creates a restore point before any destructive action. Hard resets always require strong confirmation. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog. On completion the result includes the captured restore point (beforeCommit/afterCommit/canUndo) when one was created — tell the user the change is reversible from Ostrel Safety Timeline.", &operation_preview_reset_input},
    {"operation.preview.patch",
     "Propose applying a patch generated by the agent. Ostrel shows the resulting diff in the preview UI, runs conflict detection and requires user approval before touching the working tree. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog.",
     &operation_preview_patch_input},
    {"operation.preview.plan",
     "Propose a SEQUENCE of operations (1-10 steps of merge/rebase/discard/reset/patch) as one reviewable plan with a single approval. Ostrel shows every step in the approval card; the user approves intent once and Ostrel executes the steps in order through its safety pipeline, stopping at the first failure. The completion result reports per-step status and captured restore points. Use this instead of chaining single proposals when the work is one logical change (e.g. rebase then merge). Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); without it the call returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog.", &operation_preview_plan_input},
};

}  // namespace

// Expects a kind from 0 to 26, as tool_from_name gives, because the number indexes the table
// directly. kind_of only casts, so a caller who makes a kind from a number has to keep to that
// range. The view points at a string literal and stays valid for the whole run.
std::string_view tool_name(ToolKind kind) { return kTools[static_cast<int>(kind)].name; }

// Needs the same range of kinds as tool_name. Some texts, such as the one for repo.scope, contain
// a long dash, so size() counts bytes and can exceed the number of characters.
std::string_view tool_description(ToolKind kind) { return kTools[static_cast<int>(kind)].description; }

// Runs the row's builder, so each call makes a new object that the caller owns and may change
// without affecting later answers. For kind 15, diff.text, this calls diff_input and gives a
// schema whose only required property is repoPath.
nlohmann::json tool_input_schema(ToolKind kind) { return kTools[static_cast<int>(kind)].input_schema(); }

// Turns the name in a request into its kind by scanning the table. handle_tools_call refuses a
// name that finds nothing here, so a tool without a row cannot be called. Over 27 rows the scan is
// short, and there is no second index to keep in step with the table.
std::optional<ToolKind> tool_from_name(std::string_view name) {
  for (int i = 0; i < kToolCount; ++i) {
    // Compares length and bytes, so Repo.Status or a name with a trailing space finds nothing. For
    // diff.text rows 0 to 14 fail and row 15 gives kind 15; operation.preview.merge stops at 21,
    // the first number that is_proposal accepts.
    if (kTools[i].name == name) return static_cast<ToolKind>(i);
  }
  // An empty name ends here too, since no row has one.
  return std::nullopt;
}

}  // namespace ostrel::mcp_sidecar::tools
