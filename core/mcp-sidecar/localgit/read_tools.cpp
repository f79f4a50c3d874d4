/*
 * Answers the sidecar's read tools from git and the run directory, each as a JSON payload or a
 * JSON-RPC error. render_local_tool_result is the way in: local_tool_payload checks that git
 * accepts the path, picks a payload builder by tool name and wraps its data in a common envelope,
 * and the outcome is rendered as tool text. The git-backed builders here share a pattern: read the
 * arguments, refuse unusable revisions, run git with a fixed format, and split the output. The
 * safety timeline joins the restore record with the reflog, which it gets through reflog_payload.
 */
#include "localgit/read_tools.h"

#include <filesystem>

#include "localgit/git_helpers.h"
#include "localgit/radar_entry.h"
#include "localgit/repo_overview.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/formats/restore_point_record.h"

namespace ostrel::mcp_sidecar::localgit {

namespace {

using nlohmann::json;
using protocol::JsonRpcError;
namespace fs = std::filesystem;

constexpr char kRestoreApproval[] =
    "Undo/redo is intentionally not exposed through MCP. Use the Ostrel app, where history checkpoint restore requires explicit "
    "user approval.";
constexpr char kEntryApproval[] =
    "Undo/redo requires explicit approval in the Ostrel app and is not available as an MCP write tool.";
// The byte that %x1f prints in the pretty formats below. Both must change together, or
// split_fields finds a single field and the history and reflog readers drop every line.
constexpr char kFieldSeparator = '\x1f';

json lines_json(std::string_view out) {
  json list = json::array();
  for (auto line : split_lines(out)) {
    std::string t = trimmed(line);
    if (!t.empty()) list.push_back(std::move(t));
  }
  return list;
}

// Cuts at the first max_fields - 1 separators and leaves the rest whole, so a free-text last field
// may contain the separator itself. With max_fields 3, a|b|c|d gives a, b and c|d; text without a
// separator gives one field, and empty text gives one empty field. Callers therefore check the
// count or resize.
std::vector<std::string> split_fields(std::string_view text, char separator, std::size_t max_fields) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (fields.size() + 1 < max_fields) {
    auto at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    fields.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.emplace_back(text.substr(start));
  return fields;
}

std::vector<std::string> split_white(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// An agent's revision is read after --end-of-options; one that git could still take as an
// option is refused outright.
std::optional<JsonRpcError> check_revision(const std::optional<std::string>& revision, const char* what) {
  // An absent revision passes; whether one is required is for the caller to decide. The test is on
  // the first character, so "-x" is refused and "topic-x" is not.
  if (revision && revision->starts_with("-")) {
    return protocol::invalid_params_error(std::string(what) + " must not begin with \"-\"");
  }
  return std::nullopt;
}

// The result always holds a value, 0 for text that is not a number, so callers dereference it
// without a test.
std::optional<std::int64_t> signed_or_zero(std::string_view text) { return parse_signed(text).value_or(0); }

// The path filter: the `path` argument unless it names the repository itself.
std::optional<std::string> diff_path_filter(const json& args, const std::string& repo_path) {
  auto path = text_arg(args, "path");
  if (!path) return std::nullopt;
  // Compares the two paths component by component as text, without touching the disk. Empty and
  // "." parts are skipped, so /work/app/ and /work/./app both give /, work, app and count as the
  // same, in which case no filter is needed.
  auto components = [](const std::string& p) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(p)) {
      if (!part.empty() && part != ".") parts.push_back(part.string());
    }
    return parts;
  };
  if (components(*path) == components(repo_path)) return std::nullopt;
  return path;
}

ToolOutcome refs_payload(const fs::path& repo) {
  // The order here fixes the indexes used in the reply: outs[0] is HEAD, outs[1] branches, outs[2]
  // tags, outs[3] remotes and outs[4] stashes. A command added in the middle would shift them.
  std::vector<std::vector<std::string>> commands = {{"rev-parse", "--abbrev-ref", "HEAD"},
                                                    {"branch", "-a", "--format=%(refname:short)"},
                                                    {"tag", "--list"},
                                                    {"remote", "-v"},
                                                    {"stash", "list"}};
  std::vector<std::string> outs;
  for (const auto& args : commands) {
    auto result = run_git(repo, args);
    if (auto* error = std::get_if<JsonRpcError>(&result)) return *error;
    outs.push_back(std::get<std::string>(result));
  }
  return json{{"branches", lines_json(outs[1])},
              {"head", trimmed(outs[0])},
              {"remotes", lines_json(outs[3])},
              {"stashes", lines_json(outs[4])},
              {"tags", lines_json(outs[2])}};
}

ToolOutcome history_payload(const fs::path& repo, const json& args) {
  const std::uint64_t limit = count_arg(args, "limit", 50, 200);
  std::uint64_t skip = 0;
  if (auto cursor = text_arg(args, "cursor")) {
    // The cursor is the number of commits to skip, as text, with one optional plus sign. Anything
    // else counts as 0 and starts at the newest commit. At most 19 digits pass, and the largest
    // such number, 9999999999999999999, still fits 64 unsigned bits, so stoull cannot throw.
    std::string_view digits = *cursor;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos && digits.size() < 20) {
      skip = std::stoull(std::string(digits));
    }
  }
  // --no-show-signature overrides a configured signature display, which would add lines between
  // the commits. The subject comes last because it is free text and split_fields leaves the last
  // field whole.
  auto result = run_git(repo, {"log", "--no-show-signature", "--pretty=format:%H%x1f%h%x1f%an%x1f%ae%x1f%at%x1f%s",
                               "-n" + std::to_string(limit), "--skip=" + std::to_string(skip)});
  if (auto* error = std::get_if<JsonRpcError>(&result)) return *error;
  json commits = json::array();
  for (auto line : split_lines(std::get<std::string>(result))) {
    auto f = split_fields(line, kFieldSeparator, 6);
    if (f.size() != 6) continue;
    commits.push_back({{"authorEmail", f[3]},
                       {"authorName", f[2]},
                       {"authorTime", *signed_or_zero(f[4])},
                       {"hash", f[0]},
                       {"shortHash", f[1]},
                       {"subject", f[5]}});
  }
  // A full page means there may be more: with skip 100 and limit 50, 50 commits give the cursor
  // "150", while 49 give null. A history that ends exactly on a page yields a cursor whose next
  // page is empty. This is computed before commits is moved into the reply.
  json next = commits.size() == limit ? json(std::to_string(skip + commits.size())) : json(nullptr);
  return json{{"commits", std::move(commits)}, {"nextCursor", std::move(next)}};
}

ToolOutcome commit_details_payload(const fs::path& repo, const json& args) {
  auto commit = text_arg(args, "commit");
  if (!commit) return protocol::invalid_params_error("missing commit");
  if (auto bad = check_revision(commit, "commit")) return *bad;
  auto shown =
      run_git(repo, {"show", "-s", "--no-show-signature", "--pretty=format:%H%x1f%h%x1f%an%x1f%ae%x1f%at%x1f%P%x1f%B",
                     "--end-of-options", *commit});
  if (auto* error = std::get_if<JsonRpcError>(&shown)) return *error;
  auto files_out = run_git(repo, {"diff-tree", "--no-commit-id", "--name-status", "-r", "--end-of-options", *commit});
  if (auto* error = std::get_if<JsonRpcError>(&files_out)) return *error;
  // Split as one text, not by lines, because the last field is the full message and may span
  // several. The resize makes f[0] to f[6] readable even when git printed fewer fields; missing
  // ones become empty and the time 0.
  auto f = split_fields(std::get<std::string>(shown), kFieldSeparator, 7);
  f.resize(7);
  std::string message = f[6];
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  json files = json::array();
  for (auto line : split_lines(std::get<std::string>(files_out))) files.push_back(parse_name_status(line));
  // %P lists the parents separated by spaces, so a merge gives two or more entries and a root
  // commit an empty array.
  return json{{"commit",
               {{"authorEmail", f[3]},
                {"authorName", f[2]},
                {"authorTime", *signed_or_zero(f[4])},
                {"hash", f[0]},
                {"message", message},
                {"parents", split_white(f[5])},
                {"shortHash", f[1]}}},
              {"files", std::move(files)}};
}

ToolOutcome worktree_changes_payload(const fs::path& repo) {
  auto result = run_git(repo, {"status", "--porcelain=v1"});
  if (auto* error = std::get_if<JsonRpcError>(&result)) return *error;
  json staged = json::array(), unstaged = json::array(), untracked = json::array();
  // Column 0 is the index state and column 1 the worktree state, so one path can appear in both
  // lists: "MM a.txt" is staged and unstaged, "M  a.txt" only staged, " M a.txt" only unstaged.
  for (auto line : split_lines(std::get<std::string>(result))) {
    if (line.empty()) continue;
    if (line.starts_with("??")) {
      untracked.push_back(status_entry_json(line));
      continue;
    }
    if (line[0] != ' ') staged.push_back(status_entry_json(line));
    if (line.size() > 1 && line[1] != ' ') unstaged.push_back(status_entry_json(line));
  }
  return json{{"staged", std::move(staged)}, {"unstaged", std::move(unstaged)}, {"untracked", std::move(untracked)}};
}

ToolOutcome worktree_list_payload(const fs::path& repo) {
  auto result = run_git(repo, {"worktree", "list", "--porcelain"});
  if (auto* error = std::get_if<JsonRpcError>(&result)) return *error;
  json list = json::array();
  std::optional<json> current;
  // Closes the open record, if there is one. It may be called twice in a row, because current is
  // emptied: a blank line and the next worktree line both end a record.
  auto finish = [&] {
    if (current) list.push_back(std::move(*current));
    current.reset();
  };
  for (auto raw : split_lines(std::get<std::string>(result))) {
    std::string line(raw);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.empty()) {
      finish();
      continue;
    }
    if (line.starts_with("worktree ")) {
      // The previous record must be in the list before isMain is worked out: git prints the main
      // worktree first, so only the record that finds the list empty gets true.
      finish();
      current = json{{"path", line.substr(9)},
                     {"isMain", list.empty()},
                     {"detached", false},
                     {"locked", false},
                     {"prunable", false}};
      continue;
    }
    if (!current) continue;
    json& w = *current;
    // The id is cut to 12 characters. headSha, branch, bare and lockedReason exist only when git
    // printed them, unlike the flags set to false above.
    if (line.starts_with("HEAD ")) {
      w["headSha"] = line.substr(5, 12);
    } else if (line.starts_with("branch ")) {
      std::string branch = line.substr(7);
      while (branch.starts_with("refs/heads/")) branch.erase(0, 11);
      w["branch"] = branch;
    } else if (line == "detached") {
      w["detached"] = true;
    } else if (line == "bare") {
      w["bare"] = true;
    } else if (line == "locked") {
      w["locked"] = true;
    } else if (line.starts_with("locked ")) {
      w["locked"] = true;
      w["lockedReason"] = line.substr(7);
    } else if (line == "prunable" || line.starts_with("prunable ")) {
      w["prunable"] = true;
    }
  }
  // Output need not end in a blank line; without this call the last worktree would then be lost.
  finish();
  const auto total = list.size();
  return json{{"total", total}, {"worktrees", std::move(list)}};
}

ToolOutcome submodule_status_payload(const fs::path& repo) {
  auto result = run_git(repo, {"submodule", "status", "--recursive"});
  if (auto* error = std::get_if<JsonRpcError>(&result)) return *error;
  json list = json::array();
  for (auto line : split_lines(std::get<std::string>(result))) list.push_back(parse_submodule_line(line));
  return json{{"submodules", std::move(list)}};
}

ToolOutcome diff_text_payload(const fs::path& repo, const json& args, const std::string& repo_path) {
  auto base = text_arg(args, "base");
  auto head = text_arg(args, "head");
  if (auto bad = check_revision(base, "base")) return *bad;
  if (auto bad = check_revision(head, "head")) return *bad;
  auto path = diff_path_filter(args, repo_path);
  // Fixed options: nothing the repository configured may run or change the text.
  std::vector<std::string> argv = {"diff", "--no-ext-diff", "--no-textconv", "--no-color"};
  // With neither revision git compares the worktree with the index, with one the worktree with
  // that commit, and with two the commits with each other.
  if (base || head) {
    argv.push_back("--end-of-options");
    if (base) argv.push_back(*base);
    if (head) argv.push_back(*head);
  }
  // The double dash makes git take what follows as a path, even if a branch has the same name.
  if (path) {
    argv.push_back("--");
    argv.push_back(*path);
  }
  auto result = run_git(repo, argv);
  if (auto* error = std::get_if<JsonRpcError>(&result)) return *error;
  return json{{"base", optional_text(base)},
              {"diff", std::move(std::get<std::string>(result))},
              {"format", "text"},
              {"head", optional_text(head)},
              {"path", optional_text(path)}};
}

// The first of `keys` that is present decides; a usable value is a text not blank after trimming.
std::optional<std::string> first_present(const json& args, std::initializer_list<const char*> keys, bool& present) {
  present = false;
  if (!args.is_object()) return std::nullopt;
  // A present key ends the search even when its value is unusable: {"currentRef": 5, "current":
  // "dev"} gives nothing, and "current" is not consulted. The value is returned as given, not
  // trimmed.
  for (const char* key : keys) {
    auto it = args.find(key);
    if (it == args.end()) continue;
    present = true;
    if (it->is_string() && !trimmed(it->get<std::string>()).empty()) return it->get<std::string>();
    return std::nullopt;
  }
  return std::nullopt;
}

bool git_succeeds(const fs::path& repo, const std::vector<std::string>& args) {
  // Exit status 1 from --is-ancestor is a plain no and not a failure, so no error is built; a git
  // that could not run counts as no too.
  auto out = run_git_raw({repo, args, {}});
  return out.started && out.exit_code == 0;
}

ToolOutcome conflict_preflight_payload(const fs::path& repo, const json& args) {
  bool present = false;
  const std::string current = first_present(args, {"currentRef", "current", "sourceRef"}, present).value_or("HEAD");
  auto target = first_present(args, {"targetRef", "target", "mergeTarget"}, present);
  if (!target) return protocol::invalid_params_error("repo.conflictPreflight requires targetRef");
  if (auto bad = check_revision(current, "currentRef")) return *bad;
  if (auto bad = check_revision(target, "targetRef")) return *bad;
  // The ^{commit} suffix turns an annotated tag into the commit it points to and makes git fail on
  // anything that does not lead to a commit. All later steps use the two resolved ids, so they
  // speak of the same commits even if a ref moves in between.
  auto current_out = run_git(repo, {"rev-parse", "--verify", "--end-of-options", current + "^{commit}"});
  if (auto* error = std::get_if<JsonRpcError>(&current_out)) return *error;
  auto target_out = run_git(repo, {"rev-parse", "--verify", "--end-of-options", *target + "^{commit}"});
  if (auto* error = std::get_if<JsonRpcError>(&target_out)) return *error;
  const std::string current_id = trimmed(std::get<std::string>(current_out));
  const std::string target_id = trimmed(std::get<std::string>(target_out));
  auto base = run_git_optional(repo, {"merge-base", current_id, target_id});
  const bool up_to_date = git_succeeds(repo, {"merge-base", "--is-ancestor", target_id, current_id});
  const bool fast_forward = git_succeeds(repo, {"merge-base", "--is-ancestor", current_id, target_id});
  json paths = json::array();
  std::string status, guidance;
  // The order matters: equal commits are ancestors of each other and must come out as
  // already-up-to-date, not as fast-forward. Only when the histories share a base and neither side
  // contains the other is the trial merge run.
  if (!base) {
    status = "unrelated-histories";
    guidance =
        "These refs do not share a merge base. Ostrel should require an explicit unrelated-history approval before any merge.";
  } else if (up_to_date) {
    status = "already-up-to-date";
    guidance = "The target is already reachable from the current ref.";
  } else if (fast_forward) {
    status = "fast-forward";
    guidance = "The current ref can fast-forward to the target if the user approves that operation in Ostrel.";
  } else {
    // git's own merge, computed with write-tree into a throw-away object store: only truly
    // conflicted paths count, not cleanly merged files or one-side additions.
    auto conflicts = predict_conflicts(repo, current_id, target_id);
    if (!conflicts) {
      return local_git_error({"merge-tree", "--write-tree", "--name-only", current_id, target_id},
                             "the merge could not be computed");
    }
    for (const auto& path : *conflicts) paths.push_back(path);
    status = paths.empty() ? "clean-merge" : "conflicts";
    guidance =
        paths.empty()
            ? "The read-only merge-tree preflight did not detect conflicting files."
            : "Predicted conflicts are informational. Open Ostrel Tressel or a guarded merge dialog before mutating the repository.";
  }
  const auto count = paths.size();
  return json{{"approvalRequiredForMerge", true},
              {"conflictCount", count},
              {"conflictingPaths", std::move(paths)},
              {"currentOid", current_id},
              {"currentRef", current},
              {"guidance", guidance},
              {"mergeBaseOid", optional_text(base)},
              {"networkFetchPerformed", false},
              {"readOnly", true},
              {"status", status},
              {"targetOid", target_id},
              {"targetRef", *target},
              {"workingTreeMutated", false}};
}

ToolOutcome reflog_payload(const fs::path& repo, const json& args) {
  std::string ref = "HEAD";
  if (args.is_object()) {
    auto it = args.find("refName");
    if (it == args.end()) it = args.find("ref");
    if (it != args.end() && it->is_string() && !trimmed(it->get<std::string>()).empty()) ref = it->get<std::string>();
  }
  if (auto bad = check_revision(ref, "refName")) return *bad;
  const auto limit = count_arg(args, "limit", 12, 100);
  // --date=unix makes the selector carry seconds in place of a position, which the fallback below
  // needs. The entries come newest first, which the pairing of old and new commits needs.
  auto result = run_git(repo, {"reflog", "show", "--no-show-signature", "--date=unix",
                               "--pretty=format:%H%x1f%h%x1f%gd%x1f%gs%x1f%gn%x1f%ge%x1f%gt",
                               "-n" + std::to_string(limit), "--end-of-options", ref});
  if (auto* error = std::get_if<JsonRpcError>(&result)) return *error;
  std::vector<std::vector<std::string>> parsed;
  for (auto line : split_lines(std::get<std::string>(result))) {
    auto f = split_fields(line, kFieldSeparator, 7);
    // Incomplete lines are dropped in a first pass, so that parsed[i + 1] below is the next older
    // entry that was kept.
    if (f.size() == 7) parsed.push_back(std::move(f));
  }
  json entries = json::array();
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    auto& f = parsed[i];
    // git 2.39 has no %gt; with --date=unix its selector carries the movement time: ref@{<seconds>}.
    if (!parse_signed(f[6]) && f[2].ends_with("}")) {
      // For HEAD@{1700000000}, 17 characters with open at 4, the length 17 - 4 - 3 = 10 leaves out
      // the two opening characters and the closing brace, giving 1700000000. A selector without a
      // number inside leaves the field alone, and the time becomes 0.
      const auto open = f[2].rfind("@{");
      if (open != std::string::npos) {
        if (auto at = parse_signed(std::string_view(f[2]).substr(open + 2, f[2].size() - open - 3)))
          f[6] = std::to_string(*at);
      }
    }
    // The next older entry's commit is where the ref stood before this move. The last entry listed
    // has none, so its oldCommit is empty and canCompare is false, also when the limit cut off
    // older ones. Two neighbours with the same commit, as after creating and checking out a branch
    // in place, cannot be compared either.
    const std::string old_commit = i + 1 < parsed.size() ? parsed[i + 1][0] : "";
    entries.push_back({{"authorEmail", f[5]},
                       {"authorName", f[4]},
                       {"canCompare", !old_commit.empty() && old_commit != f[0]},
                       {"index", i},
                       {"message", f[3]},
                       {"newCommit", f[0]},
                       {"oldCommit", old_commit},
                       {"refName", ref},
                       {"selector", f[2]},
                       {"shortNewCommit", f[1]},
                       {"timestamp", *signed_or_zero(f[6])}});
  }
  // Taken first, because entries is moved into the reply before entryCount is written.
  const auto count = entries.size();
  return json{
      {"entries", std::move(entries)},
      {"entryCount", count},
      {"readOnly", true},
      {"recoveryGuidance",
       "Use reflog as a local movement timeline. Agents may compare or explain entries, but recovery actions such as reset, "
       "branch creation, undo or redo must be performed through Ostrel UI approval flows."},
      {"refName", ref}};
}

std::int64_t seconds_of(const json& value) {
  // Unsigned values above the signed 64-bit maximum, and anything that is not an integer, become
  // 0, so that the conversion cannot wrap to a negative time.
  if (value.is_number_integer() && (!value.is_number_unsigned() || value.get<std::uint64_t>() <= INT64_MAX))
    return value.get<std::int64_t>();
  return 0;
}

bool flag_arg(const json& args, const char* key) {
  // On unless the argument is exactly JSON false; a missing key, null or the text "false" leaves
  // the part included.
  if (!args.is_object()) return true;
  auto it = args.find(key);
  return it == args.end() || !it->is_boolean() || it->get<bool>();
}

ToolOutcome safety_timeline_payload(const std::string& repo_path, const json& args) {
  const auto limit = count_arg(args, "limit", 50, 200);
  const auto reflog_limit = count_arg(args, "reflogLimit", 12, 100);
  std::string label = "repository";
  const std::string last = fs::path(repo_path).filename().string();
  if (!last.empty() && is_valid_utf8(last)) label = last;
  json events = json::array();
  if (flag_arg(args, "includeRestorePoints")) {
    // Missing or unreadable records give no events and no error, unlike the reflog below, whose
    // failure ends the whole timeline.
    for (const auto& entry : read_restore_points(repo_path, args)) {
      const std::int64_t at =
          entry.contains("metadata") ? seconds_of(entry["metadata"].value("createdAt", json(nullptr))) : 0;
      const std::string id =
          entry.value("repoId", json(nullptr)).is_string() ? entry["repoId"].get<std::string>() : "repo";
      const std::string operation = entry.value("operation", json(nullptr)).is_string()
                                        ? entry["operation"].get<std::string>()
                                        : "history operation";
      events.push_back(
          {{"id", "restore:" + id + ":" + std::to_string(at)},
           {"repoLabel", label},
           {"source", "restore_point"},
           {"kind", "restore_created"},
           {"severity", "warning"},
           {"title", "Quarn restore point for " + operation},
           {"summary",
            "Ostrel recorded before/after state for a risky history operation. Undo/redo remains app-approved and is not exposed through MCP."},
           {"occurredAtUnix", at},
           {"headBefore", entry.value("before", json(nullptr))},
           {"headAfter", entry.value("after", json(nullptr))},
           {"restorePoint", entry},
           {"actions", {"openRestorePoint", "compareBeforeAfter", "copyRedactedSummary"}},
           {"approvalRequired", true},
           {"networkFetchPerformed", false}});
    }
  }
  if (flag_arg(args, "includeReflog")) {
    json ref = "HEAD";
    if (args.is_object()) {
      auto it = args.find("refName");
      if (it == args.end()) it = args.find("ref");
      if (it != args.end() && it->is_string()) ref = *it;
    }
    auto reflog = reflog_payload(fs::path(repo_path), json{{"refName", ref}, {"limit", reflog_limit}});
    if (auto* error = std::get_if<JsonRpcError>(&reflog)) return *error;
    for (const auto& entry : std::get<json>(reflog)["entries"]) {
      const std::string selector =
          entry.value("selector", json(nullptr)).is_string() ? entry["selector"].get<std::string>() : "HEAD@{?}";
      const std::string message =
          entry.value("message", json(nullptr)).is_string() ? entry["message"].get<std::string>() : "Reflog movement";
      std::string lower = message;
      for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      // A plain substring test on the lowered message: "rebase (finish): returning" matches, and
      // so does a commit subject that merely mentions a merge.
      bool risky = false;
      for (const char* word : {"reset", "rebase", "merge", "cherry-pick", "revert"})
        risky = risky || lower.find(word) != std::string::npos;
      events.push_back(
          {{"id", "reflog:" + selector},
           {"repoLabel", label},
           {"source", "reflog"},
           {"kind", "ref_move"},
           {"severity", risky ? "warning" : "info"},
           {"title", "Reflog movement " + selector},
           {"summary", message},
           {"occurredAtUnix", seconds_of(entry.value("timestamp", json(nullptr)))},
           {"headBefore", entry.value("oldCommit", json(nullptr))},
           {"headAfter", entry.value("newCommit", json(nullptr))},
           {"reflogSelector", selector},
           {"canCompare", entry.value("canCompare", json(false))},
           {"actions", {"openReflogEntry", "compareBeforeAfter", "createRescueBranch", "copyRedactedSummary"}},
           {"approvalRequired", true},
           {"networkFetchPerformed", false}});
    }
  }
  std::vector<json> ordered(events.begin(), events.end());
  // Newest first. The stable sort keeps the order of insertion for equal times: restore points
  // before reflog entries, and reflog entries as git listed them. The cut comes after the sort, so
  // with a limit of 50 the oldest events are dropped, whichever source they came from. Events
  // without a usable time count as 0 and go behind dated ones.
  std::stable_sort(ordered.begin(), ordered.end(), [](const json& a, const json& b) {
    return seconds_of(a["occurredAtUnix"]) > seconds_of(b["occurredAtUnix"]);
  });
  if (ordered.size() > limit) ordered.resize(limit);
  const auto count = ordered.size();
  return json{
      {"approvalMessage", "Safety Timeline is read-only over MCP. Recovery actions must open Ostrel approval flows."},
      {"approvalRequired", true},
      {"eventCount", count},
      {"events", ordered},
      {"networkFetchPerformed", false},
      {"readOnly", true}};
}

json event_details(const json& timeline, const json& args) {
  json event = nullptr;
  const auto id = text_arg(args, "eventId");
  // Without an eventId the first event is taken, which is the newest. The search runs over the
  // timeline already cut to its limit, so an event beyond it is reported with eventFound false and
  // event null, not as an error.
  if (timeline.contains("events") && timeline["events"].is_array()) {
    for (const auto& e : timeline["events"]) {
      if (!id || (e.contains("id") && e["id"].is_string() && e["id"].get<std::string>() == *id)) {
        event = e;
        break;
      }
    }
  }
  return {{"approvalMessage",
           "Safety event details are explanatory only. Execute recovery through Ostrel UI approval flows."},
          {"approvalRequired", true},
          {"event", event},
          {"eventFound", !event.is_null()},
          {"readOnly", true}};
}

json restore_wrapper(tools::ToolKind kind, const json& entries, const json& args) {
  // entries holds at most one record, as read_restore_points builds it; the three reply shapes
  // differ in whether they carry the list, the first record or both.
  const std::string_view name = tools::tool_name(kind);
  const json first = entries.empty() ? json(nullptr) : entries[0];
  if (name == "quarn.latestRestorePoint") {
    return {{"approvalMessage", kRestoreApproval},
            {"approvalRequired", true},
            {"latestRestorePoint", first},
            {"restoreCount", entries.size()},
            {"restorePoints", entries}};
  }
  if (name == "quarn.restorePoints") {
    const auto limit = count_arg(args, "limit", 50, 200);
    json kept = json::array();
    for (std::size_t i = 0; i < entries.size() && i < limit; ++i) kept.push_back(entries[i]);
    const auto n = kept.size();
    return {{"approvalMessage", kRestoreApproval},
            {"approvalRequired", true},
            {"restoreCount", n},
            {"restorePoints", std::move(kept)}};
  }
  return {{"approvalMessage", kRestoreApproval},
          {"approvalRequired", true},
          {"restoreCount", entries.size()},
          {"restorePoint", first}};
}

// Only the sidecar's own run directory may be named: an agent must not pick which folder's
// records are read.
std::optional<JsonRpcError> check_run_dir(const json& args) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find("runDir");
  // A missing or non-text runDir passes: the records are read from ostrel_run_dir() in either
  // case, and the argument is only compared.
  if (it == args.end() || !it->is_string()) return std::nullopt;
  std::error_code ec1, ec2;
  // Both sides are resolved first, so links and dot-dot parts do not make the same folder look
  // different. Any doubt, be it an empty text, an unknown run directory or a failed resolve, is a
  // refusal.
  const fs::path given = fs::weakly_canonical(it->get<std::string>(), ec1);
  auto run = ostrel_run_dir();
  const fs::path own = run ? fs::weakly_canonical(*run, ec2) : fs::path();
  if (it->get<std::string>().empty() || !run || ec1 || ec2 || given != own) {
    return protocol::invalid_params_error("runDir must be the Ostrel run directory");
  }
  return std::nullopt;
}

std::optional<std::string> repo_id_for(const std::string& repo_path, const json& args, const fs::path& run_dir) {
  if (auto id = text_arg(args, "repoId")) {
    // The id becomes a file name in read_restore_points, so one with a slash, "." and ".." are not
    // taken. Such an id is ignored, not refused, and the search by path goes on.
    if (!trimmed(*id).empty() && id->find('/') == std::string::npos && *id != "." && *id != "..") return id;
  }
  std::error_code ec;
  fs::path canonical = fs::canonical(repo_path, ec);
  const std::string wanted = lossy_utf8((ec ? fs::path(repo_path) : canonical).string());
  fs::directory_iterator it(run_dir / "repos", ec);
  if (ec) return std::nullopt;
  for (const auto& entry : it) {
    // A file repos/r7.path whose trimmed text is the wanted path gives the id r7. The first match
    // in directory order is taken.
    if (entry.path().extension() != ".path") continue;
    auto content = ostrel::read_file(entry.path());
    if (!content || trimmed(*content) != wanted) continue;
    const std::string stem = entry.path().stem().string();
    if (!is_valid_utf8(stem)) continue;
    return stem;
  }
  return std::nullopt;
}

}  // namespace

json parse_submodule_line(std::string_view line) {
  // A line such as "+abc123 lib/x (v1.0)" gives state +, commit abc123, path lib/x and description
  // (v1.0). The state column is a blank when the submodule is in step, so it must be read before
  // the text is split on white space.
  std::string state = line.empty() ? " " : std::string(1, line[0]);
  // With a multi-byte first character rest stays empty, and so do commit, path and description.
  // Taking one byte as the state would leave broken UTF-8, which the JSON library refuses to
  // serialize.
  std::string_view rest =
      line.empty() || static_cast<unsigned char>(line[0]) >= 0x80 ? std::string_view() : line.substr(1);
  if (!line.empty() && static_cast<unsigned char>(line[0]) >= 0x80) {
    // A character of several bytes: keep it whole as the state.
    std::size_t n = 1;
    while (n < line.size() && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) ++n;
    state = std::string(line.substr(0, n));
  }
  auto fields = split_white(rest);
  std::string description;
  for (std::size_t i = 2; i < fields.size(); ++i) description += (i > 2 ? " " : "") + fields[i];
  return {{"commit", fields.size() > 0 ? fields[0] : ""},
          {"description", description},
          {"path", fields.size() > 1 ? fields[1] : ""},
          {"state", state}};
}

json read_restore_points(const std::string& repo_path, const json& args) {
  // Each early return gives the empty array, so no run directory, no known id and no readable
  // record all look like a repository without restore points.
  json entries = json::array();
  auto run = ostrel_run_dir();
  if (!run) return entries;
  const fs::path run_dir = *run;
  auto id = repo_id_for(repo_path, args, run_dir);
  if (!id) return entries;
  const fs::path record_path = run_dir / formats::kRestorePointFolder / (*id + ".json");
  auto text = ostrel::read_file(record_path);
  if (!text) return entries;
  auto record = formats::read_restore_point_view(*text);
  if (!record) return entries;
  const fs::path repo(repo_path);
  auto branch = run_git_optional(repo, {"symbolic-ref", "-q", "HEAD"});
  auto head = run_git_optional(repo, {"rev-parse", "HEAD"});
  const auto& r = record->branch_ref;
  const auto& a = record->after_commit;
  const auto& p = record->before_commit;
  const bool undone = record->undone;
  // Undo and redo are offered only while the recorded branch is checked out; with a detached HEAD
  // symbolic-ref prints nothing and both flags are false. Say the record goes from A to B: not
  // undone and HEAD at B gives canUndo, undone and HEAD at A gives canRedo, and a HEAD moved
  // elsewhere gives neither.
  const bool on_branch = r && branch && *r == *branch && head;
  const bool can_undo = on_branch && !undone && a && *a == *head;
  const bool can_redo = on_branch && undone && p && *p == *head;
  entries.push_back({{"after", optional_text(a)},
                     {"approvalMessage", kEntryApproval},
                     {"approvalRequired", true},
                     {"before", optional_text(p)},
                     {"canRedo", can_redo},
                     {"canUndo", can_undo},
                     {"metadata",
                      {{"afterRef", optional_text(record->after_ref)},
                       {"beforeRef", optional_text(record->before_ref)},
                       {"branchRef", optional_text(r)},
                       {"checkpointPath", lossy_utf8(record_path.string())},
                       {"createdAt", record->created_at ? json(*record->created_at) : json(nullptr)},
                       {"currentBranchRef", optional_text(branch)},
                       {"currentHead", optional_text(head)},
                       {"plan", record->plan},
                       {"resetMode", optional_text(record->reset_mode)},
                       {"undone", undone},
                       {"upstreamRef", optional_text(record->upstream_ref)}}},
                     {"operation", optional_text(record->operation)},
                     {"repoId", *id}});
  return entries;
}

ToolOutcome local_tool_payload(tools::ToolKind kind, const json& args, const std::string& repo_path) {
  const fs::path repo(repo_path);
  // Run before the dispatch so that each tool reports a path git cannot use in the same way; the
  // output itself is not needed.
  auto check = run_git(repo, {"rev-parse", "--show-toplevel"});
  if (auto* error = std::get_if<JsonRpcError>(&check)) return *error;
  const std::string name(tools::tool_name(kind));
  // Stands when no branch below matches the name, so a tool kind without a branch here answers
  // with an error and not with empty data.
  ToolOutcome outcome =
      JsonRpcError{-32603, "Internal error", json{{"details", "the " + name + " tool has no local payload"}}};
  if (name == "repo.brief") {
    outcome = repo_brief_payload(repo, args);
  } else if (name == "repo.scope") {
    outcome = repo_scope_payload(repo, args);
  } else if (name == "repo.branchStack") {
    outcome = repo_branch_stack_payload(repo, args);
  } else if (name == "repo.status") {
    auto status = repo_status_payload(repo);
    if (auto* error = std::get_if<JsonRpcError>(&status)) return *error;
    outcome = std::get<json>(status);
  } else if (name == "repo.refs") {
    outcome = refs_payload(repo);
  } else if (name == "repo.conflictPreflight") {
    outcome = conflict_preflight_payload(repo, args);
  } else if (name == "repo.reflog") {
    outcome = reflog_payload(repo, args);
  } else if (name == "repo.history") {
    outcome = history_payload(repo, args);
  } else if (name == "commit.details") {
    outcome = commit_details_payload(repo, args);
  } else if (name == "worktree.changes") {
    outcome = worktree_changes_payload(repo);
  } else if (name == "worktree.list") {
    outcome = worktree_list_payload(repo);
  } else if (name == "submodule.status") {
    outcome = submodule_status_payload(repo);
  } else if (name == "diff.text") {
    outcome = diff_text_payload(repo, args, repo_path);
  } else if (name == "diff.semantic") {
    auto base = text_arg(args, "base"), head = text_arg(args, "head");
    outcome = json{{"fallback", "diff.text"},
                   {"reason", "Semantic diff is not available in local sidecar fallback mode."},
                   {"supported", false},
                   {"textDiffArguments",
                    {{"base", optional_text(base)},
                     {"head", optional_text(head)},
                     {"path", optional_text(diff_path_filter(args, repo_path))},
                     {"repoPath", repo_path}}}};
  } else if (name == "diff.semanticFallbacks") {
    outcome = json{
        {"fallbacks",
         json::array(
             {{{"from", "diff.semantic"},
               {"path", optional_text(diff_path_filter(args, repo_path))},
               {"reason", "Local fallback uses git diff text because no semantic diff engine is wired in the sidecar."},
               {"repoPath", repo_path},
               {"supported", false},
               {"to", "diff.text"}}})}};
  } else if (name == "safety.timeline" || name == "safety.eventDetails") {
    // The tools that read the run directory's records check runDir, and they do so before reading.
    if (auto refused = check_run_dir(args)) return *refused;
    auto timeline = safety_timeline_payload(repo_path, args);
    if (auto* error = std::get_if<JsonRpcError>(&timeline)) return *error;
    outcome = name == "safety.timeline" ? std::get<json>(timeline) : event_details(std::get<json>(timeline), args);
  } else if (name.starts_with("quarn.")) {
    if (auto refused = check_run_dir(args)) return *refused;
    outcome = restore_wrapper(kind, read_restore_points(repo_path, args), args);
  }
  if (auto* error = std::get_if<JsonRpcError>(&outcome)) return *error;
  return json{{"data", std::move(std::get<json>(outcome))},
              {"readOnly", true},
              {"repoPath", repo_path},
              {"source", "local-git"},
              {"tool", name}};
}

json render_local_tool_result(tools::ToolKind kind, const json& arguments, const std::string& repo_path) {
  auto outcome = local_tool_payload(kind, arguments, repo_path);
  // A failure is rendered as a tool result too, with its error inside and the last argument true,
  // so the caller gets one kind of answer either way.
  if (auto* error = std::get_if<JsonRpcError>(&outcome)) {
    return protocol::text_tool_result(json{{"error", protocol::error_value(*error)},
                                           {"readOnly", true},
                                           {"source", "local-git"},
                                           {"tool", tools::tool_name(kind)}},
                                      true);
  }
  return protocol::text_tool_result(std::get<json>(outcome), false);
}

}  // namespace ostrel::mcp_sidecar::localgit
