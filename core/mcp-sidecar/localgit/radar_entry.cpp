/*
 * Builds one repository's radar entry by running git reads, folding them into RadarFacts and
 * picking a single attention kind. fleet_radar_entry probes the path first; if that fails the
 * entry takes unreadable_entry, otherwise read_facts feeds classified_entry, which calls classify.
 * Both outcomes fill the same set of keys, so a reader of the entry need not test for missing
 * ones. predict_conflicts also serves the conflict preflight tool, which calls it with resolved
 * commit ids.
 */
#include "localgit/radar_entry.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <tuple>

#include "localgit/git_helpers.h"
#include "ostrel/base/utf8.h"
#include "reads/merge_trial.h"

namespace ostrel::mcp_sidecar::localgit {

namespace {

using nlohmann::json;

// git can answer --git-path relative to the directory it ran in, which need not be this process's
// own. With repo /work/app, .git/MERGE_HEAD becomes /work/app/.git/MERGE_HEAD; an absolute answer,
// as a linked worktree can give, is kept as it is.
std::filesystem::path joined(const std::filesystem::path& repo, const std::string& git_path) {
  std::filesystem::path p(git_path);
  return p.is_relative() ? repo / p : p;
}

// The caller's label wins, then the last path component. A path with a trailing slash has an empty
// last component and gets "repository", as does a name that is not UTF-8, which the JSON library
// would refuse to serialize.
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
  // nullopt is passed on so callers can tell a failed prediction from a merge without conflicts:
  // read_facts folds both into an empty list, while the preflight tool answers with an error.
  auto trial = git_core::reads::trial_merge(run_read, repo, local, upstream);
  if (!trial) return std::nullopt;
  // Each path as an agent reads it: trimmed, once, in byte order.
  std::vector<std::string> paths;
  for (const auto& path : trial->paths) push_unique_path(paths, path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

namespace {

// The members of an entry for a path git could not inspect.
json unreadable_entry(const std::string& error) {
  // The keys must stay the same as those of classified_entry, since either object is merged into
  // the same entry.
  return json{{"status", "unknown"},
              {"priority", 10},
              {"summary", "Repository could not be inspected."},
              {"error", error},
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
              {"potentialConflictPaths", json::array()}};
}

// What the radar reads of one inspectable repository.
struct RadarFacts {
  json branch;
  std::int64_t ahead = 0, behind = 0;
  bool dirty = false;
  std::uint64_t changed = 0;
  std::optional<std::string> upstream;
  json operation;  // the paused operation's name, or null
  std::vector<std::string> conflicts;
  std::optional<std::string> head, short_head;
  json last_commit;
};

// The operation a marker file in the git folder says is paused, or null.
json paused_operation(const std::filesystem::path& repo) {
  // Checked in this order; the first marker found names the operation, even if another one exists
  // too.
  static const std::pair<const char*, const char*> kMarkers[] = {{"MERGE_HEAD", "merge"},
                                                                 {"REBASE_HEAD", "rebase"},
                                                                 {"CHERRY_PICK_HEAD", "cherry-pick"},
                                                                 {"REVERT_HEAD", "revert"}};
  for (const auto& [marker, name] : kMarkers) {
    auto path = run_git_optional(repo, {"rev-parse", "--git-path", marker});
    std::error_code ec;
    // With the error code overload a path that cannot be examined counts as no marker instead of
    // throwing.
    if (path && std::filesystem::exists(joined(repo, *path), ec)) return name;
  }
  return nullptr;
}

RadarFacts read_facts(const std::filesystem::path& repo) {
  RadarFacts facts;
  // These defaults stand when the status read fails, so the lookups below still find every key and
  // the entry is built from the remaining reads.
  json snapshot = {{"branch", nullptr}, {"ahead", 0},        {"behind", 0},
                   {"clean", true},     {"changedFiles", 0}, {"entries", json::array()}};
  if (auto status = repo_status_payload(repo); std::holds_alternative<json>(status)) snapshot = std::get<json>(status);
  facts.branch = snapshot["branch"];

  facts.upstream = run_git_optional(repo, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"});
  // HEAD is the left side, so the first count is ahead and the second behind. The snapshot's own
  // numbers serve only when rev-list gives no counts, for example without an upstream.
  if (auto counts = ahead_behind(repo, "HEAD", "@{u}")) {
    std::tie(facts.ahead, facts.behind) = *counts;
  } else {
    facts.ahead = snapshot["ahead"].is_number_integer() ? snapshot["ahead"].get<std::int64_t>() : 0;
    facts.behind = snapshot["behind"].is_number_integer() ? snapshot["behind"].get<std::int64_t>() : 0;
  }
  facts.dirty = snapshot["clean"].is_boolean() ? !snapshot["clean"].get<bool>() : false;
  // The default 0 is stored as a signed number and so takes the fallback, which is 0 as well.
  facts.changed = snapshot["changedFiles"].is_number_unsigned() ? snapshot["changedFiles"].get<std::uint64_t>() : 0;
  facts.operation = paused_operation(repo);

  // Only diverged branches are tried: with 0 on either side the merge is a fast-forward or a no-op
  // and cannot conflict. The guard also keeps a rule that classify and classified_entry rely on
  // when they dereference upstream: conflicts is non-empty only if upstream is set.
  if (facts.upstream && facts.ahead > 0 && facts.behind > 0) {
    auto local = run_git_optional(repo, {"rev-parse", "HEAD"});
    auto other = run_git_optional(repo, {"rev-parse", "--verify", "--end-of-options", *facts.upstream});
    if (local && other) facts.conflicts = predict_conflicts(repo, *local, *other).value_or(std::vector<std::string>{});
  }

  // In a repository without commits these reads yield nothing, so head and short_head stay empty
  // and last_commit stays null.
  facts.head = run_git_optional(repo, {"rev-parse", "HEAD"});
  facts.short_head = run_git_optional(repo, {"rev-parse", "--short", "HEAD"});
  if (auto ct = run_git_optional(repo, {"log", "-1", "--format=%ct"})) {
    if (auto seconds = parse_signed(*ct)) facts.last_commit = *seconds;
  }
  return facts;
}

// The one attention kind the facts fall under, the most urgent first.
Kind classify(const RadarFacts& f) {
  // Order is the rule here: the first match wins and priority falls with each test. Facts with 2
  // ahead, 1 behind and a dirty worktree give "divergent" at 90, not "local_changes" at 80; a
  // paused operation outranks them all.
  const auto count = f.conflicts.size();
  if (!f.operation.is_null())
    return {"conflict",
            100,
            "Repository is paused on a conflict operation.",
            {"Open Ostrel conflict panel", "Resolve every conflicted file", "Continue or abort from the app"}};
  if (count > 0)
    return {"potential_conflict",
            95,
            "Read-only preflight predicts " + std::to_string(count) + " conflicting file" + (count == 1 ? "" : "s") +
                " before merging " + *f.upstream + ".",
            {"Open the repository in Ostrel", "Review predicted paths before merge/rebase",
             "Use a guarded merge dialog or Tressel if Git pauses"}};
  if (f.ahead >= 1 && f.behind >= 1)
    return {"divergent",
            90,
            "Local and upstream diverged: " + std::to_string(f.ahead) + " local commits and " +
                std::to_string(f.behind) + " upstream commits.",
            {"Open sync guide", "Review local and remote commits", "Choose merge, rebase or push strategy in Ostrel"}};
  if (f.dirty)
    return {"local_changes",
            80,
            std::to_string(f.changed) + " local file changes need review.",
            {"Open repository", "Review staged and unstaged changes", "Commit, stash or discard explicitly"}};
  if (f.behind >= 1)
    return {"behind",
            70,
            "Repository is " + std::to_string(f.behind) + " commits behind cached upstream.",
            {"Open repository", "Review incoming commits", "Pull or rebase from Ostrel"}};
  if (f.ahead >= 1)
    return {"ahead",
            60,
            "Repository has " + std::to_string(f.ahead) + " local commits not pushed.",
            {"Open repository", "Review outgoing commits", "Push or create pull request"}};
  if (!f.upstream)
    return {"no_upstream",
            40,
            "Current branch has no upstream configured.",
            {"Open branch settings", "Set upstream or publish branch"}};
  return {"clean", 0, "Repository is clean against cached local refs.", {"No action needed"}};
}

json classified_entry(const RadarFacts& f) {
  const Kind kind = classify(f);
  const auto count = f.conflicts.size();
  json actions = json::array();
  for (const char* action : kind.actions) actions.push_back(action);
  return json{{"ahead", f.ahead},
              {"behind", f.behind},
              {"branch", f.branch},
              {"changedFiles", f.changed},
              {"conflictActive", !f.operation.is_null()},
              {"conflictOperation", f.operation},
              {"dirty", f.dirty},
              {"error", ""},
              {"hasUpstream", f.upstream.has_value()},
              {"head", optional_text(f.head)},
              {"lastCommitTimestamp", f.last_commit},
              {"potentialConflictActive", count > 0},
              {"potentialConflictCount", count},
              {"potentialConflictPaths", f.conflicts},
              {"potentialConflictTarget", count > 0 ? json(*f.upstream) : json(nullptr)},
              {"priority", kind.priority},
              {"shortHead", optional_text(f.short_head)},
              {"status", kind.status},
              {"suggestedActions", std::move(actions)},
              {"summary", kind.summary},
              {"upstream", optional_text(f.upstream)}};
}

}  // namespace

json fleet_radar_entry(const FleetRepoInput& input) {
  const auto started = std::chrono::steady_clock::now();
  const std::filesystem::path& repo = input.path;
  json entry = {
      {"repoId", optional_text(input.id)}, {"label", label_of(input)}, {"repoPath", lossy_utf8(repo.string())}};
  // Only success matters; the printed top level is not used. A failed probe supplies its message
  // as the entry's error.
  auto top = run_git(repo, {"rev-parse", "--show-toplevel"});
  if (auto* error = std::get_if<protocol::JsonRpcError>(&top)) entry.update(unreadable_entry(error->message));
  else entry.update(classified_entry(read_facts(repo)));
  entry["elapsedMs"] = elapsed_ms_since(started);
  return entry;
}

}  // namespace ostrel::mcp_sidecar::localgit
