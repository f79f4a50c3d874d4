// The 27 tools: their numbers, names and the descriptions advertised in "tools/list".
#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar::tools {

namespace {

struct ToolText {
  std::string_view name;
  std::string_view description;
};

// Indexed by kind number.
constexpr ToolText
    kTools
        [kToolCount] =
            {
                {"safety.timeline",
                 "List read-only Safety Timeline events synthesized from Quarn restore points and reflog movement."},
                {"safety.eventDetails",
                 "Read one Safety Timeline event and its safe UI actions without performing recovery or mutation."},
                {"fleet.radar",
                 "Summarize multiple local repositories into a read-only attention stack without fetching or mutating disk state."},
                {"repo.brief",
                 "One-call situational awareness for a repository: HEAD/branch/upstream with ahead-behind, any in-progress operation (merge/rebase/cherry-pick/revert/bisect), working-tree summary, stash count, aggregated recursive submodule drift, recent commits and detected commit conventions, plus `hints` with the recommended next step. Call this first in a session; it replaces 6-10 raw git calls and its output is compact by design to preserve agent context."},
                {"repo.scope",
                 "Monorepo scoping: everything an agent needs about ONE subtree (e.g. packages/api) in a single read-only call — working-tree changes under the path, recent commits touching it, churn (commits and distinct authors over a window), and code owners from CODEOWNERS when present. Use it to work on a scoped task without paying for whole-repo context; pair with repo.brief for the repository-level picture."},
                {"repo.status", "Summarize repository cleanliness and divergence."},
                {"repo.refs", "List refs, remotes, tags, stashes, and HEAD."},
                {"repo.branchStack",
                 "Explain the current branch relationship to upstream, base candidates and related local branches without creating virtual branches."},
                {"repo.conflictPreflight",
                 "Predict whether merging a target ref into the current ref will conflict, without mutating HEAD, index or working tree."},
                {"repo.reflog",
                 "Read the local reflog movement timeline for HEAD or another ref without recovering or mutating history."},
                {"repo.history", "Return paged repository history."},
                {"commit.details", "Inspect commit metadata and changed files."},
                {"worktree.changes", "Summarize staged, unstaged, and untracked worktree changes."},
                {"worktree.list",
                 "List all git worktrees of a repository (main + linked), one entry per worktree with path, branch or detached HEAD, head SHA and locked/prunable flags. Use this to coordinate parallel agent worktrees: find an existing worktree for a task, or detect leftovers to clean up. Pair with repo.brief({repoPath: <worktree path>}) to inspect one worktree's state."},
                {"submodule.status", "Inspect submodule state and dirtiness."},
                {"diff.text", "Return the standard text diff payload."},
                {"diff.semantic", "Return the semantic diff payload or fallback metadata."},
                {"diff.semanticFallbacks", "List files that fell back from semantic diff."},
                {"quarn.latestRestorePoint", "Read the latest Quarn history restore point metadata, if available."},
                {"quarn.restorePoints",
                 "Read available Quarn history restore point metadata without performing undo/redo."},
                {"quarn.restorePointDetails",
                 "Read Quarn history restore point details and safety state without performing undo/redo."},
                {"operation.preview.merge",
                 "Propose a merge for human review inside Ostrel. The sidecar never merges; Ostrel opens a preview, the user approves or rejects, and Ostrel executes through its safety pipeline. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog. On completion the result includes the captured restore point (beforeCommit/afterCommit/canUndo) when one was created — tell the user the change is reversible from Ostrel Safety Timeline."},
                {"operation.preview.rebase",
                 "Propose a rebase for human review inside Ostrel. The sidecar never rebases; Ostrel opens a preview with risk analysis, the user approves or rejects, and Ostrel executes through its safety pipeline with a restore point. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog. On completion the result includes the captured restore point (beforeCommit/afterCommit/canUndo) when one was created — tell the user the change is reversible from Ostrel Safety Timeline."},
                {"operation.preview.discard",
                 "Propose discarding working tree changes for one or more paths. Ostrel shows exactly what would be lost and requires explicit user approval before any file is touched. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog."},
                {"operation.preview.reset", "Propose a reset (soft/mixed/hard) for human review. Ostrel shows commits at risk and creates a restore point before any destructive action. Hard resets always require strong confirmation. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog. On completion the result includes the captured restore point (beforeCommit/afterCommit/canUndo) when one was created — tell the user the change is reversible from Ostrel Safety Timeline."},
                {"operation.preview.patch",
                 "Propose applying a patch generated by the agent. Ostrel shows the resulting diff in the preview UI, runs conflict detection and requires user approval before touching the working tree. Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); the call returns the preview outcome (approved, rejected or timed out). Without the app it returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog."},
                {"operation.preview.plan",
                 "Propose a SEQUENCE of operations (1-10 steps of merge/rebase/discard/reset/patch) as one reviewable plan with a single approval. Ostrel shows every step in the approval card; the user approves intent once and Ostrel executes the steps in order through its safety pipeline, stopping at the first failure. The completion result reports per-step status and captured restore points. Use this instead of chaining single proposals when the work is one logical change (e.g. rebase then merge). Requires the Ostrel desktop app to be running and connected (OSTREL_MCP_HANDSHAKE_ADDR); without it the call returns error 10003 with instructions. Always include a clear `reason`: the user reads it in the approval dialog."},
};

}  // namespace

std::string_view tool_name(ToolKind kind) { return kTools[static_cast<int>(kind)].name; }

std::string_view tool_description(ToolKind kind) { return kTools[static_cast<int>(kind)].description; }

std::optional<ToolKind> tool_from_name(std::string_view name) {
  for (int i = 0; i < kToolCount; ++i) {
    if (kTools[i].name == name) return static_cast<ToolKind>(i);
  }
  return std::nullopt;
}

}  // namespace ostrel::mcp_sidecar::tools
