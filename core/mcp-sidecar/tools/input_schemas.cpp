// The input schema of every tool, one builder each (the tool table names which tool takes which).
// Agent hosts see exactly these, so names, limits, defaults, enumerations and descriptions are part
// of the sidecar's interface.
#include <initializer_list>
#include <string>
#include <utility>

#include "tools/input_schemas.h"

namespace ostrel::mcp_sidecar::tools {

namespace {

using nlohmann::json;
using Property = std::pair<std::string, json>;

// Starts a schema with its type. A null description leaves the key out rather than writing a null
// value.
json prop(const char* type, const char* description = nullptr) {
  json p = {{"type", type}};
  if (description) p["description"] = description;
  return p;
}

// Takes the schema by value and returns it, so calls can nest: the inner with adds enum, the outer
// one default. A key that is already present is overwritten.
json with(json p, const char* key, json value) {
  p[key] = std::move(value);
  return p;
}

// A maximum of 0 or less means no upper limit, and the key is then left out: bounded_integer(1, 0)
// gives only minimum 1, while bounded_integer(1, 200) gives both bounds.
json bounded_integer(int minimum, int maximum, const char* description = nullptr) {
  json p = with(prop("integer", description), "minimum", minimum);
  if (maximum > 0) p["maximum"] = maximum;
  return p;
}

json string_array(const char* description = nullptr) {
  return with(prop("array", description), "items", json{{"type", "string"}});
}

// Serves whole tools and nested objects alike. Nothing checks that a required name is also a
// property, so the two lists must be kept in step by hand.
json object_schema(std::initializer_list<Property> properties, std::initializer_list<const char*> required) {
  // An explicit object here and an explicit array below keep empty lists as {} and []; a default
  // json would be written as null, which is not valid for either key.
  json props = json::object();
  for (const auto& [name, schema] : properties) props[name] = schema;
  json req = json::array();
  for (const char* name : required) req.push_back(name);
  return {{"type", "object"}, {"properties", std::move(props)}, {"required", std::move(req)}};
}

// Lets a host send arguments that the schema does not name. plan_step and the radar's repository
// entries call object_schema directly, so they do not carry this key.
json top_level(std::initializer_list<Property> properties, std::initializer_list<const char*> required) {
  json schema = object_schema(properties, required);
  schema["additionalProperties"] = true;
  return schema;
}

// Required by each builder that uses it, and the first key that repo_path_from_arguments in
// routing.cpp looks for.
Property repo_path() {
  return {"repoPath",
          prop("string", "Absolute local repository path. Required for the current read-only local sidecar contract.")};
}
// Stays optional in each builder that uses it; routing.cpp does not read it when it looks for the
// repository.
Property repo_id() {
  return {"repoId",
          prop("string",
               "Optional Ostrel workspace id. Do not use it as a substitute for repoPath in local sidecar calls.")};
}
// Offered by exactly the five tools that routing.cpp counts as desktop context: two safety and
// three quarn ones.
Property run_dir() { return {"runDir", prop("string")}; }

// One flat object covers all five operations, so only operationType can be required: which other
// fields a step needs depends on its operation. A reset step, for example, would hold
// operationType, targetRef and mode. The enum has no entry for a plan, which keeps plans from
// nesting. repoPath and reason are absent because the plan gives them once for all its steps.
json plan_step() {
  return object_schema(
      {{"operationType", with(prop("string", "Which operation this step performs. A step cannot itself be a plan."),
                              "enum", json{"merge", "rebase", "discard", "reset", "patch"})},
       {"sourceRef", prop("string")},
       {"targetRef", prop("string")},
       {"strategy", prop("string")},
       {"currentRef", prop("string")},
       {"ontoRef", prop("string")},
       {"interactive", prop("boolean")},
       {"paths", string_array()},
       {"mode", with(prop("string"), "enum", json{"soft", "mixed", "hard"})},
       {"patchContent", prop("string")},
       {"applyToIndex", prop("boolean")}},
      {"operationType"});
}

}  // namespace

// The two limits have bounds but no default, while both flags default to true. In JSON Schema a
// default is only a note to the reader and fills nothing in, so the code that reads the arguments
// must apply the same value itself.
json safety_timeline_input() {
  return top_level({repo_path(),
                    repo_id(),
                    run_dir(),
                    {"limit", bounded_integer(1, 200)},
                    {"reflogLimit", bounded_integer(1, 100)},
                    {"includeReflog", with(prop("boolean"), "default", true)},
                    {"includeRestorePoints", with(prop("boolean"), "default", true)}},
                   {"repoPath"});
}

json safety_event_details_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       run_dir(),
       {"eventId",
        prop("string", "Safety event id returned by safety.timeline. If omitted, the latest event is returned.")}},
      {"repoPath"});
}

// Takes a list in place of repoPath, so routing.cpp must dispatch this tool before it looks for a
// single repository path. repoPaths stays required even when repositories is given.
json fleet_radar_input() {
  return top_level(
      {{"repoPaths", string_array("Absolute local repository paths to scan. No fetch is performed.")},
       {"repositories",
        with(prop("array", "Repository objects with optional Ostrel ids and display labels."), "items",
             object_schema({{"repoPath", prop("string")}, {"repoId", prop("string")}, {"label", prop("string")}},
                           {"repoPath"}))},
       {"maxRepos",
        with(bounded_integer(1, 500, "Maximum repositories to inspect in this read-only call."), "default", 200)}},
      {"repoPaths"});
}

json repo_brief_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"recentCommits",
        with(bounded_integer(1, 20, "How many recent commits to include as one-line entries."), "default", 10)}},
      {"repoPath"});
}

// Needs path as well as repoPath. The rule against absolute paths and '..' is told in the
// description only; the schema holds no pattern for it, so the reader of the argument has to apply
// it.
json repo_scope_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"path",
        prop("string",
             "Repository-relative subtree to scope to, e.g. 'packages/api'. Must not be absolute or contain '..'.")},
       {"recentCommits",
        with(bounded_integer(1, 20, "How many recent commits touching the scope to include."), "default", 10)},
       {"churnDays", with(bounded_integer(1, 365, "Window in days for the churn summary."), "default", 90)}},
      {"repoPath", "path"});
}

// Shared by the three diff tools, so a change here reaches all of them. base, head and path may
// each be left out.
json diff_input() {
  return top_level(
      {repo_path(), repo_id(), {"base", prop("string")}, {"head", prop("string")}, {"path", prop("string")}},
      {"repoPath"});
}

json repository_only_input() { return top_level({repo_path(), repo_id()}, {"repoPath"}); }

json repo_branch_stack_input() {
  return top_level({repo_path(),
                    repo_id(),
                    {"baseCandidates",
                     string_array("Optional base branch names to try before default main/master/develop/dev/trunk.")},
                    {"maxRelated", with(bounded_integer(1, 50), "default", 8)}},
                   {"repoPath"});
}

// currentRef may be omitted because it defaults to HEAD; targetRef has no default and must be
// named.
json repo_conflict_preflight_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"currentRef",
        with(prop("string", "Current ref or commit to simulate from. Defaults to HEAD."), "default", "HEAD")},
       {"targetRef", prop("string", "Target ref or commit to merge into currentRef for the read-only preflight.")}},
      {"repoPath", "targetRef"});
}

json repo_reflog_input() {
  return top_level({repo_path(),
                    repo_id(),
                    {"refName", with(prop("string"), "default", "HEAD")},
                    {"limit", bounded_integer(1, 100)}},
                   {"repoPath"});
}

// The maximum of 0 passed for limit means that no upper bound is advertised; only values below 1
// are ruled out.
json repo_history_input() {
  return top_level({repo_path(), repo_id(), {"limit", bounded_integer(1, 0)}, {"cursor", prop("string")}},
                   {"repoPath"});
}

json commit_details_input() {
  return top_level({repo_path(), repo_id(), {"commit", prop("string")}}, {"repoPath", "commit"});
}

json submodule_status_input() { return top_level({repo_path(), repo_id(), {"path", prop("string")}}, {"repoPath"}); }

json quarn_latest_restore_point_input() { return top_level({repo_path(), repo_id(), run_dir()}, {"repoPath"}); }

json quarn_restore_points_input() {
  return top_level({repo_path(), repo_id(), run_dir(), {"limit", bounded_integer(1, 0)}}, {"repoPath"});
}

json quarn_restore_point_details_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       run_dir(),
       {"restorePointId",
        prop("string", "Optional restore point selector. Current beta stores one active Quarn checkpoint per repo.")}},
      {"repoPath"});
}

// reason is required here and in the other five proposals, since the user reads it before
// deciding. Neither ref has a default, so the direction of the merge is always spelled out.
json operation_preview_merge_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"sourceRef", prop("string", "Ref to merge from (e.g. 'feature/login' or commit SHA).")},
       {"targetRef", prop("string", "Ref to merge into (e.g. 'main').")},
       {"reason",
        prop(
            "string",
            "Free-text justification the agent provides for the proposed merge. Shown to the user in the approval modal.")},
       {"strategy",
        with(with(prop("string", "Requested merge strategy. The user may override in the Ostrel approval UI."), "enum",
                  json{"merge", "squash", "rebase"}),
             "default", "merge")}},
      {"repoPath", "sourceRef", "targetRef", "reason"});
}

json operation_preview_rebase_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"currentRef", with(prop("string", "Branch or commit to rebase. Defaults to HEAD."), "default", "HEAD")},
       {"ontoRef", prop("string", "Ref to rebase onto (e.g. 'origin/main').")},
       {"reason", prop("string", "Free-text justification shown to the user in the approval modal.")},
       {"interactive",
        with(
            prop(
                "boolean",
                "Whether to open an interactive rebase plan editor in Ostrel. The user always edits the plan in the UI."),
            "default", false)}},
      {"repoPath", "ontoRef", "reason"});
}

// minItems rules out an empty list, so a proposal names at least one path.
json operation_preview_discard_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"paths",
        with(
            string_array(
                "Paths whose working-tree changes the agent proposes to discard. Ostrel shows exactly what would be lost."),
            "minItems", 1)},
       {"reason", prop("string", "Why these changes should be discarded. Shown to the user.")}},
      {"repoPath", "paths", "reason"});
}

// mode defaults to mixed, so a hard reset has to be asked for by name.
json operation_preview_reset_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"targetRef", prop("string", "Commit or ref to reset HEAD to.")},
       {"mode",
        with(with(prop("string", "Reset mode. Hard reset always requires strong confirmation in the Ostrel UI."),
                  "enum", json{"soft", "mixed", "hard"}),
             "default", "mixed")},
       {"reason", prop("string", "Why the reset is proposed. Shown to the user.")}},
      {"repoPath", "targetRef", "reason"});
}

// patchContent may be long: routing.cpp applies its 4096-byte argument limit to read tools, not to
// proposals.
json operation_preview_patch_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"patchContent", prop("string", "The patch text in unified diff format that the agent proposes to apply.")},
       {"reason", prop("string", "Why this patch should be applied. Shown to the user in the approval modal.")},
       {"applyToIndex",
        with(prop("boolean",
                  "If true, Ostrel will stage the patched files after approval. The user can override this in the UI."),
             "default", false)}},
      {"repoPath", "patchContent", "reason"});
}

// Allows 1 to 10 steps, the range that the tool's description in tool_table.cpp also states, so
// change both together.
json operation_preview_plan_input() {
  return top_level(
      {repo_path(),
       repo_id(),
       {"steps",
        with(
            with(
                with(
                    prop(
                        "array",
                        "Ordered steps of the plan. Each step uses the same fields as the corresponding operation.preview.* "
                        "tool. Executed in order after one approval; execution stops at the first failure."),
                    "items", plan_step()),
                "minItems", 1),
            "maxItems", 10)},
       {"reason",
        prop("string",
             "Why this plan should run as one unit. Shown to the user in the approval dialog above the step list.")}},
      {"repoPath", "steps", "reason"});
}

}  // namespace ostrel::mcp_sidecar::tools
