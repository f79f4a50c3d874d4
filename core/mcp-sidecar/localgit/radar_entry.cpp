#include "localgit/radar_entry.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <tuple>

#include "localgit/git_helpers.h"
#include "ostrel/common/utf8.h"
#include "reads/merge_trial.h"

namespace ostrel::mcp_sidecar::localgit {

namespace {

using nlohmann::json;

std::filesystem::path joined(const std::filesystem::path& repo, const std::string& git_path) {
  std::filesystem::path p(git_path);
  return p.is_relative() ? repo / p : p;
}

std::string label_of(const FleetRepoInput& input) {
  if (input.label) return *input.label;
  const auto name = input.path.filename().string();
  if (!name.empty() && name != "." && name != ".." && is_valid_utf8(name)) return name;
  return "repository";
}

struct Kind {
  const char* status;
  int priority;
  std::string summary;
  std::vector<const char*> actions;
};

}  // namespace

std::optional<std::vector<std::string>> predict_conflicts(const std::filesystem::path& repo, const std::string& local,
                                                          const std::string& upstream) {
  auto trial = git_core::reads::trial_merge(run_read, repo, local, upstream);
  if (!trial) return std::nullopt;
  // Each path as an agent reads it: trimmed, once, in byte order.
  std::vector<std::string> paths;
  for (const auto& path : trial->paths) push_unique_path(paths, path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

json fleet_radar_entry(const FleetRepoInput& input) {
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] { return elapsed_ms_since(started); };
  const std::filesystem::path& repo = input.path;
  json entry = {
      {"repoId", optional_text(input.id)}, {"label", label_of(input)}, {"repoPath", lossy_utf8(repo.string())}};

  auto top = run_git(repo, {"rev-parse", "--show-toplevel"});
  if (auto* error = std::get_if<protocol::JsonRpcError>(&top)) {
    entry.update(
        json{{"status", "unknown"},
             {"priority", 10},
             {"summary", "Repository could not be inspected."},
             {"error", error->message},
             {"suggestedActions",
              {"Open the repository in Ostrel to inspect the failure", "Check that the path is a local Git worktree"}},
             {"dirty", false},
             {"hasUpstream", false},
             {"conflictActive", false},
             {"potentialConflictActive", false},
             {"changedFiles", 0},
             {"ahead", 0},
             {"behind", 0},
             {"potentialConflictCount", 0},
             {"upstream", nullptr},
             {"branch", nullptr},
             {"head", nullptr},
             {"shortHead", nullptr},
             {"conflictOperation", nullptr},
             {"potentialConflictTarget", nullptr},
             {"lastCommitTimestamp", nullptr},
             {"potentialConflictPaths", json::array()},
             {"elapsedMs", elapsed()}});
    return entry;
  }

  json snapshot = {{"branch", nullptr}, {"ahead", 0},        {"behind", 0},
                   {"clean", true},     {"changedFiles", 0}, {"entries", json::array()}};
  if (auto status = repo_status_payload(repo); std::holds_alternative<json>(status)) snapshot = std::get<json>(status);

  const auto upstream = run_git_optional(repo, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"});
  std::int64_t ahead = 0;
  std::int64_t behind = 0;
  bool counted = false;
  if (auto counts = ahead_behind(repo, "HEAD", "@{u}")) {
    std::tie(ahead, behind) = *counts;
    counted = true;
  }
  if (!counted) {
    ahead = snapshot["ahead"].is_number_integer() ? snapshot["ahead"].get<std::int64_t>() : 0;
    behind = snapshot["behind"].is_number_integer() ? snapshot["behind"].get<std::int64_t>() : 0;
  }
  const bool dirty = snapshot["clean"].is_boolean() ? !snapshot["clean"].get<bool>() : false;
  const std::uint64_t changed =
      snapshot["changedFiles"].is_number_unsigned() ? snapshot["changedFiles"].get<std::uint64_t>() : 0;

  json operation = nullptr;
  static const std::pair<const char*, const char*> kMarkers[] = {{"MERGE_HEAD", "merge"},
                                                                 {"REBASE_HEAD", "rebase"},
                                                                 {"CHERRY_PICK_HEAD", "cherry-pick"},
                                                                 {"REVERT_HEAD", "revert"}};
  for (const auto& [marker, name] : kMarkers) {
    auto path = run_git_optional(repo, {"rev-parse", "--git-path", marker});
    std::error_code ec;
    if (path && std::filesystem::exists(joined(repo, *path), ec)) {
      operation = name;
      break;
    }
  }

  std::vector<std::string> conflicts;
  if (upstream && ahead > 0 && behind > 0) {
    auto local = run_git_optional(repo, {"rev-parse", "HEAD"});
    auto other = run_git_optional(repo, {"rev-parse", "--verify", "--end-of-options", *upstream});
    if (local && other) conflicts = predict_conflicts(repo, *local, *other).value_or(std::vector<std::string>{});
  }

  const auto head = run_git_optional(repo, {"rev-parse", "HEAD"});
  const auto short_head = run_git_optional(repo, {"rev-parse", "--short", "HEAD"});
  json last_commit = nullptr;
  if (auto ct = run_git_optional(repo, {"log", "-1", "--format=%ct"})) {
    if (auto seconds = parse_signed(*ct)) last_commit = *seconds;
  }

  Kind kind;
  const auto count = conflicts.size();
  if (!operation.is_null()) {
    kind = {"conflict",
            100,
            "Repository is paused on a conflict operation.",
            {"Open Ostrel conflict panel", "Resolve every conflicted file", "Continue or abort from the app"}};
  } else if (count > 0) {
    kind = {"potential_conflict",
            95,
            "Read-only preflight predicts " + std::to_string(count) + " conflicting file" + (count == 1 ? "" : "s") +
                " before merging " + *upstream + ".",
            {"Open the repository in Ostrel", "Review predicted paths before merge/rebase",
             "Use a guarded merge dialog or Tressel if Git pauses"}};
  } else if (ahead >= 1 && behind >= 1) {
    kind = {"divergent",
            90,
            "Local and upstream diverged: " + std::to_string(ahead) + " local commits and " + std::to_string(behind) +
                " upstream commits.",
            {"Open sync guide", "Review local and remote commits", "Choose merge, rebase or push strategy in Ostrel"}};
  } else if (dirty) {
    kind = {"local_changes",
            80,
            std::to_string(changed) + " local file changes need review.",
            {"Open repository", "Review staged and unstaged changes", "Commit, stash or discard explicitly"}};
  } else if (behind >= 1) {
    kind = {"behind",
            70,
            "Repository is " + std::to_string(behind) + " commits behind cached upstream.",
            {"Open repository", "Review incoming commits", "Pull or rebase from Ostrel"}};
  } else if (ahead >= 1) {
    kind = {"ahead",
            60,
            "Repository has " + std::to_string(ahead) + " local commits not pushed.",
            {"Open repository", "Review outgoing commits", "Push or create pull request"}};
  } else if (!upstream) {
    kind = {"no_upstream",
            40,
            "Current branch has no upstream configured.",
            {"Open branch settings", "Set upstream or publish branch"}};
  } else {
    kind = {"clean", 0, "Repository is clean against cached local refs.", {"No action needed"}};
  }

  json actions = json::array();
  for (const char* action : kind.actions) actions.push_back(action);
  entry.update(json{{"ahead", ahead},
                    {"behind", behind},
                    {"branch", snapshot["branch"]},
                    {"changedFiles", changed},
                    {"conflictActive", !operation.is_null()},
                    {"conflictOperation", operation},
                    {"dirty", dirty},
                    {"error", ""},
                    {"hasUpstream", upstream.has_value()},
                    {"head", optional_text(head)},
                    {"lastCommitTimestamp", last_commit},
                    {"potentialConflictActive", count > 0},
                    {"potentialConflictCount", count},
                    {"potentialConflictPaths", conflicts},
                    {"potentialConflictTarget", count > 0 ? json(*upstream) : json(nullptr)},
                    {"priority", kind.priority},
                    {"shortHead", optional_text(short_head)},
                    {"status", kind.status},
                    {"suggestedActions", std::move(actions)},
                    {"summary", kind.summary},
                    {"upstream", optional_text(upstream)},
                    {"elapsedMs", elapsed()}});
  return entry;
}

}  // namespace ostrel::mcp_sidecar::localgit
