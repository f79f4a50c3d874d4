/*
 * Turns the text output of git commands into JSON payloads for the state of a repository, the
 * activity in one subtree, and the branches around HEAD. Each payload method depends on one git
 * command whose error it returns as the outcome; the optional queries around it leave null, zero
 * or an empty list when they yield nothing. Small parsers work on that text line by line, and the
 * hints, risk and summary are derived from the parsed values at the end. No state is kept between
 * calls. The git commands run one after another, so a repository that changes meanwhile can give a
 * payload with parts from different moments.
 */
#include "localgit/repo_overview.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "localgit/git_helpers.h"
#include "localgit/read_tools.h"
#include "ostrel/common/text.h"
#include "ostrel/common/tree_file.h"
#include "ostrel/base/utf8.h"

namespace ostrel::mcp_sidecar::localgit {

namespace {

using nlohmann::json;
using protocol::JsonRpcError;
namespace fs = std::filesystem;

// Must stay the same byte as the %x1f in the log formats below, otherwise recent_commits_json
// finds no separator and drops every commit.
constexpr char kUnitSeparator = '\x1f';
// Forges ignore a CODEOWNERS file larger than this; so does the scope hint.
constexpr std::size_t kCodeOwnersMaxBytes = 3u << 20;

bool blank(std::string_view text) { return trimmed(text).empty(); }

// "sha<US>subject" lines of a log; lines without the separator are skipped.
json recent_commits_json(const std::optional<std::string>& out) {
  json list = json::array();
  // A log that could not be read gives an empty list, the same result as a log without commits.
  if (!out) return list;
  for (auto line : split_lines(*out)) {
    // Splitting at the first separator leaves the subject whole, whatever spaces, tabs or colons
    // it contains.
    auto at = line.find(kUnitSeparator);
    if (at == std::string_view::npos) continue;
    list.push_back({{"sha", std::string(line.substr(0, at))}, {"subject", std::string(line.substr(at + 1))}});
  }
  return list;
}

// Accepts decimal digits with one optional leading plus. Anything else makes the whole value 0
// rather than a partial number: "+7" gives 7, "12a" gives 0.
std::uint64_t unsigned_or_zero(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// What the "## " line of git status says about HEAD. The defaults hold for whatever the line
// leaves out: a detached HEAD has no branch, and a branch without tracking has no upstream and
// zero distances.
struct BriefHead {
  std::optional<std::string> branch, upstream;
  bool detached = false;
  std::uint64_t ahead = 0, behind = 0;
};

// Parses the header after its "## ". For "main...origin/main [ahead 2, behind 1]" the branch is
// main, the upstream origin/main, ahead 2 and behind 1. Git forbids spaces, "[" and ".." in ref
// names, so the searches for " [" and "..." cannot cut a name in half.
void read_branch_header(std::string_view rest, BriefHead& head) {
  if (rest.starts_with("HEAD (no branch)")) {
    head.detached = true;
    return;
  }
  // On a branch without commits git puts this phrase before the name; 18 is the phrase's length
  // including its last space.
  if (rest.starts_with("No commits yet on ")) {
    head.branch = trimmed(rest.substr(18));
    return;
  }
  std::string_view name_part = rest, tracking;
  bool has_tracking = false;
  if (auto at = rest.find(" ["); at != std::string_view::npos) {
    name_part = rest.substr(0, at);
    tracking = rest.substr(at + 2);
    while (tracking.ends_with(']')) tracking.remove_suffix(1);
    has_tracking = true;
  }
  if (auto dots = name_part.find("..."); dots != std::string_view::npos) {
    head.branch = std::string(name_part.substr(0, dots));
    head.upstream = std::string(name_part.substr(dots + 3));
  } else {
    head.branch = std::string(name_part);
  }
  if (!has_tracking) return;
  std::size_t start = 0;
  // Walks the comma-separated pieces. Either distance may be absent and then stays 0; a piece such
  // as "gone" matches neither prefix, so the upstream name is kept with zero distances.
  while (start <= tracking.size()) {
    auto end = tracking.find(", ", start);
    std::string_view piece =
        tracking.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece.starts_with("ahead ")) head.ahead = unsigned_or_zero(piece.substr(6));
    if (piece.starts_with("behind ")) head.behind = unsigned_or_zero(piece.substr(7));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
}

// Counts submodules by the status character that starts each line, nested ones included, and lists
// up to ten of the flagged ones in detail.
json submodule_summary(const fs::path& repo) {
  // The zeroed object is also the answer when git fails or there are no submodules.
  // repo_brief_payload reads total and clean without checking, so both keys must be present on
  // every path.
  json summary = {{"total", 0},
                  {"clean", 0},
                  {"drifted", 0},
                  {"uninitialized", 0},
                  {"conflicts", 0},
                  {"attention", json::array()},
                  {"attentionTruncated", false}};
  auto listed = run_git(repo, {"submodule", "status", "--recursive"});
  auto* out = std::get_if<std::string>(&listed);
  if (!out || blank(*out)) return summary;
  std::uint64_t total = 0, clean = 0, drifted = 0, uninitialized = 0, conflicts = 0;
  json attention = json::array();
  for (auto line : split_lines(*out)) {
    if (blank(line)) continue;
    ++total;
    // Git marks a submodule with "+" when its checked-out commit differs from the recorded one,
    // "-" when it is not initialized and "U" when it has merge conflicts. Blank lines were skipped
    // above, so front() has a character to read.
    switch (line.front()) {
      case '+': ++drifted; break;
      case '-': ++uninitialized; break;
      case 'U': ++conflicts; break;
      default: ++clean; break;
    }
    if (line.front() != ' ' && attention.size() < 10) attention.push_back(parse_submodule_line(line));
  }
  summary["total"] = total;
  summary["clean"] = clean;
  summary["drifted"] = drifted;
  summary["uninitialized"] = uninitialized;
  summary["conflicts"] = conflicts;
  // Compares before the list is moved away on the next line. With 12 drifted submodules the list
  // holds 10, and 10 < 12 sets the flag.
  summary["attentionTruncated"] = attention.size() < drifted + conflicts + uninitialized;
  summary["attention"] = std::move(attention);
  return summary;
}

// Names the unfinished operation by looking for the marker files git leaves in its directory, or
// returns nothing when none exists.
std::optional<std::string> operation_in_progress(const fs::path& repo) {
  auto git_dir = run_git_optional(repo, {"rev-parse", "--git-dir"});
  if (!git_dir) return std::nullopt;
  fs::path dir(*git_dir);
  // Git may answer with a relative path such as ".git", which counts from the repository and not
  // from this process's working directory.
  if (dir.is_relative()) dir = repo / dir;
  static const std::pair<const char*, const char*> kMarkers[] = {
      {"rebase-merge", "rebase"},          {"rebase-apply", "rebase"}, {"MERGE_HEAD", "merge"},
      {"CHERRY_PICK_HEAD", "cherry-pick"}, {"REVERT_HEAD", "revert"},  {"BISECT_LOG", "bisect"}};
  // The first match wins, so the order of the table matters: a directory with both rebase-merge
  // and MERGE_HEAD reports a rebase.
  for (const auto& [entry, name] : kMarkers) {
    std::error_code ec;
    // With the error code the check does not throw on a file system error; a marker that cannot be
    // examined counts as absent.
    if (fs::exists(dir / entry, ec)) return std::string(name);
  }
  return std::nullopt;
}

// Share of conventional subjects among the first 50 that are not blank, rounded to two decimals: 2
// of 3 gives 66.67, then 67, then 0.67. Null means there was nothing to measure, while 0 means
// that no subject followed the convention.
json conventional_ratio(const std::optional<std::string>& out) {
  if (!out) return nullptr;
  std::size_t subjects = 0, conventional = 0;
  for (auto line : split_lines(*out)) {
    if (blank(line) || subjects == 50) continue;
    ++subjects;
    if (is_conventional_subject(line)) ++conventional;
  }
  if (subjects == 0) return nullptr;
  const double percent = std::round(100.0 * static_cast<double>(conventional) / static_cast<double>(subjects));
  return percent / 100.0;
}

// Shortens a full ref for display: "refs/heads/feature/a" becomes "feature/a" and
// "refs/remotes/origin/main" becomes "origin/main". Names that are already short come back
// unchanged apart from trimming.
std::string label_of_ref(std::string_view name) {
  std::string text = trimmed(name);
  std::string_view v = text;
  while (v.starts_with("refs/heads/")) v.remove_prefix(11);
  while (v.starts_with("refs/remotes/")) v.remove_prefix(13);
  return std::string(v);
}

std::int64_t count_or_zero(const std::optional<std::string>& out) {
  if (!out) return 0;
  return parse_signed(*out).value_or(0);
}

}  // namespace

// Tests for "type: text", with an optional scope and "!" before the first colon. In "feat(api)!:
// add paging" the "!" goes first, then the scope is cut at the parenthesis, leaving "feat". The
// type must be 1 to 12 lowercase ASCII letters, so "Fix: typo" fails on its capital, and "fix:"
// fails for lack of text after the colon.
bool is_conventional_subject(std::string_view subject) {
  auto colon = subject.find(':');
  if (colon == std::string_view::npos || blank(subject.substr(colon + 1))) return false;
  std::string_view prefix = subject.substr(0, colon);
  while (prefix.ends_with('!')) prefix.remove_suffix(1);
  std::string_view type = prefix;
  if (auto open = prefix.find('('); open != std::string_view::npos) {
    if (!prefix.ends_with(')') || prefix.size() == open + 1) return false;
    type = prefix.substr(0, open);
  }
  if (type.empty() || type.size() > 12) return false;
  for (char c : type)
    if (c < 'a' || c > 'z') return false;
  return true;
}

OverviewOutcome repo_brief_payload(const fs::path& repo, const json& args) {
  const auto k = count_arg(args, "recentCommits", 10, 20);
  // The -b option adds the "## " header that read_branch_header needs, so one command supplies
  // both the branch and the file states.
  auto status = run_git(repo, {"status", "--porcelain=v1", "-b"});
  if (auto* error = std::get_if<JsonRpcError>(&status)) return *error;

  BriefHead head;
  std::uint64_t staged = 0, unstaged = 0, untracked = 0, conflicted = 0;
  for (auto line : split_lines(std::get<std::string>(status))) {
    if (line.empty()) continue;
    if (line.size() >= 3 && line.starts_with("## ")) {
      read_branch_header(line.substr(3), head);
      continue;
    }
    // The first character is the state in the index, the second the state in the working tree. A
    // path with "MM" counts as both staged and unstaged, so the counters can add up to more than
    // the number of paths. Unmerged paths are tested first and count only as conflicted.
    const char x = line[0], y = line.size() > 1 ? line[1] : ' ';
    if (x == '?' && y == '?') ++untracked;
    else if (x == 'U' || y == 'U' || (x == 'A' && y == 'A') || (x == 'D' && y == 'D')) ++conflicted;
    else {
      if (x != ' ') ++staged;
      if (y != ' ') ++unstaged;
    }
  }

  const auto sha = run_git_optional(repo, {"rev-parse", "--short", "HEAD"});
  const auto operation = operation_in_progress(repo);
  std::uint64_t stashes = 0;
  if (auto listed = run_git_optional(repo, {"stash", "list", "--format=%H"}))
    for (auto line : split_lines(*listed))
      if (!blank(line)) ++stashes;
  json submodules = submodule_summary(repo);
  const auto recent = run_git_optional(repo, {"log", "--pretty=format:%h%x1f%s", "-n" + std::to_string(k)});
  // A separate log of fixed length keeps the convention ratio independent of how many recent
  // commits the caller asked for.
  const auto subjects = run_git_optional(repo, {"log", "--pretty=format:%s", "-n50"});
  std::optional<std::string> default_branch =
      run_git_optional(repo, {"symbolic-ref", "--short", "refs/remotes/origin/HEAD"});
  if (default_branch) {
    std::string_view v = *default_branch;
    while (v.starts_with("origin/")) v.remove_prefix(7);
    // Copies the text before assigning, because v points into the string that is being replaced.
    default_branch = v.empty() ? std::nullopt : std::optional<std::string>(std::string(v));
  }

  // Hints are added from most to least urgent, and those beyond three are dropped from the end.
  // With conflicts, a running operation, a detached HEAD and a drifted submodule, the submodule
  // hint is the one lost. The hint about being behind is withheld while conflicts exist.
  json hints = json::array();
  if (conflicted > 0)
    hints.push_back("Working tree has " + std::to_string(conflicted) +
                    " conflicted path(s); resolve them before proposing operations.");
  if (operation)
    hints.push_back("A " + *operation + " is in progress; finish or abort it before proposing new operations.");
  if (head.detached) hints.push_back("HEAD is detached; create a branch before proposing history changes.");
  if (head.behind > 0 && conflicted == 0)
    hints.push_back(
        "Branch is " + std::to_string(head.behind) +
        " commit(s) behind its upstream; run repo.conflictPreflight before recommending a merge or rebase.");
  // Total minus clean equals drifted, uninitialized and conflicted together. The subtraction
  // cannot go below zero, since each counted line falls in exactly one group.
  const auto attention = submodules["total"].get<std::uint64_t>() - submodules["clean"].get<std::uint64_t>();
  if (attention > 0)
    hints.push_back(std::to_string(attention) + " submodule(s) need attention; call submodule.status for details.");
  while (hints.size() > 3) hints.erase(hints.end() - 1);

  // Untracked files count too: a single one makes the tree not clean.
  const bool clean = staged == 0 && unstaged == 0 && untracked == 0 && conflicted == 0;
  return json{
      {"conventions",
       {{"conventionalCommitRatio", conventional_ratio(subjects)}, {"defaultBranch", optional_text(default_branch)}}},
      {"head",
       {{"ahead", head.ahead},
        {"behind", head.behind},
        {"branch", optional_text(head.branch)},
        {"detached", head.detached},
        {"sha", optional_text(sha)},
        {"upstream", optional_text(head.upstream)}}},
      {"hints", std::move(hints)},
      {"operationInProgress", optional_text(operation)},
      {"recentCommits", recent_commits_json(recent)},
      {"stashes", stashes},
      {"submodules", std::move(submodules)},
      {"workingTree",
       {{"clean", clean},
        {"conflicted", conflicted},
        {"staged", staged},
        {"unstaged", unstaged},
        {"untracked", untracked}}}};
}

// Describes one subtree: its uncommitted changes, recent commits, churn and code owners. The path
// is first reduced to a form without outer slashes, so "/packages/api/" becomes "packages/api";
// both git and the owner matching use that form.
OverviewOutcome repo_scope_payload(const fs::path& repo, const json& args) {
  auto path = text_arg(args, "path");
  if (!path || blank(*path)) {
    return JsonRpcError{-32602, "path is required",
                        json{{"hint", "Pass a repository-relative subtree, e.g. {\"path\": \"packages/api\"}."}}};
  }
  const std::string given = trimmed(*path);
  std::string_view s = given;
  while (s.starts_with('/')) s.remove_prefix(1);
  while (s.ends_with('/')) s.remove_suffix(1);
  const std::string scope(s);
  // Compares whole path components, so "a/../b" is refused while "a..b" passes.
  for (std::size_t start = 0; start <= scope.size();) {
    auto end = scope.find('/', start);
    if (end == std::string::npos) end = scope.size();
    if (scope.compare(start, end - start, "..") == 0 && end - start == 2)
      return JsonRpcError{-32602, "path must be repository-relative without '..'", json{{"path", given}}};
    start = end + 1;
  }
  const auto k = count_arg(args, "recentCommits", 10, 20);
  const auto days = count_arg(args, "churnDays", 90, 365);

  // The "--" makes git take the scope as a path even when it starts with a dash or has the same
  // name as a branch.
  auto status = run_git(repo, {"status", "--porcelain=v1", "--", scope});
  if (auto* error = std::get_if<JsonRpcError>(&status)) return *error;
  std::uint64_t changed = 0;
  json entries = json::array();
  for (auto line : split_lines(std::get<std::string>(status))) {
    // An entry is two state characters, a space and a path, so anything shorter than four
    // characters has no path to report.
    if (line.size() < 4) continue;
    // Counts every change while the list stops at 20 entries. With 25 changes the payload has
    // changed 25, 20 entries and truncated true.
    ++changed;
    if (entries.size() < 20)
      entries.push_back({{"path", trimmed(line.substr(3))}, {"status", trimmed(line.substr(0, 2))}});
  }

  const auto recent =
      run_git_optional(repo, {"log", "--pretty=format:%h%x1f%s", "-n" + std::to_string(k), "--", scope});
  std::uint64_t commits = 0;
  std::set<std::string> authors;
  // Prints one author name per commit, so the lines give the commit count and the set gives the
  // number of distinct authors. Names are compared as text: two people with the same name count
  // once.
  if (auto names = run_git_optional(
          repo, {"log", "--since=" + std::to_string(days) + ".days", "--pretty=format:%an", "--", scope})) {
    for (auto line : split_lines(*names)) {
      if (blank(line)) continue;
      ++commits;
      authors.emplace(line);
    }
  }

  // Stays null when no candidate file is usable. The first usable file ends the search even if
  // none of its patterns match; owners is then an object with a null pattern and an empty list.
  json owners = nullptr;
  for (const char* candidate : {".github/CODEOWNERS", "CODEOWNERS", "docs/CODEOWNERS"}) {
    // Never through a link out of the repository, never a huge file whole.
    auto text = read_tree_file(repo, candidate, kCodeOwnersMaxBytes);
    // Text that is not valid UTF-8 is passed over because the JSON library refuses to serialize
    // such strings by default.
    if (!text || !is_valid_utf8(*text)) continue;
    json matched_pattern = nullptr;
    json matched_owners = json::array();
    std::istringstream lines(*text);
    for (std::string raw; std::getline(lines, raw);) {
      const std::string line = trimmed(raw);
      if (line.empty() || line.starts_with('#')) continue;
      std::istringstream words(line);
      std::string pattern;
      words >> pattern;
      std::vector<std::string> names;
      for (std::string w; words >> w;) names.push_back(w);
      if (names.empty()) continue;
      std::string_view p = pattern;
      while (p.starts_with('/')) p.remove_prefix(1);
      while (p.ends_with('/')) p.remove_suffix(1);
      while (p.ends_with("/**")) p.remove_suffix(3);
      while (p.ends_with("/*")) p.remove_suffix(2);
      const bool matches =
          p == "*" || p == scope || (scope.size() > p.size() && scope.starts_with(p) && scope[p.size()] == '/');
      if (!matches) continue;
      // The loop goes on after a match so that a later matching line replaces this one.
      matched_pattern = pattern;
      matched_owners = names;
    }
    owners = {{"matchedPattern", matched_pattern},
              {"matching", "simplified-prefix (last match wins)"},
              {"owners", matched_owners},
              {"source", candidate}};
    break;
  }

  json hints = json::array();
  if (changed > 0)
    hints.push_back(std::to_string(changed) + " path(s) under " + scope +
                    " have uncommitted changes; inspect them before proposing operations.");
  // The type check must come first, as owners may still be null here.
  if (owners.is_object() && !owners["owners"].empty()) {
    std::string joined;
    for (const auto& o : owners["owners"]) joined += (joined.empty() ? "" : ", ") + o.get<std::string>();
    hints.push_back("Changes under " + scope + " are owned by " + joined +
                    " per CODEOWNERS; mention them in proposals.");
  }

  return json{{"churn", {{"authors", authors.size()}, {"commits", commits}, {"days", days}}},
              {"hints", std::move(hints)},
              {"owners", std::move(owners)},
              {"recentCommits", recent_commits_json(recent)},
              {"scope", scope},
              {"workingTree", {{"changed", changed}, {"entries", std::move(entries)}, {"truncated", changed > 20}}}};
}

// Places the current branch among its upstream, a base branch and related local branches, then
// rates the drift from the upstream.
OverviewOutcome repo_branch_stack_payload(const fs::path& repo, const json& args) {
  const auto max_related = count_arg(args, "maxRelated", 8, 50);
  std::vector<std::string> candidates;
  if (auto it = args.is_object() ? args.find("baseCandidates") : args.end();
      args.is_object() && it != args.end() && it->is_array()) {
    for (const auto& c : *it)
      if (c.is_string() && !blank(c.get<std::string>())) candidates.push_back(trimmed(c.get<std::string>()));
  }
  // The usual names apply only when the caller gave no usable candidate; they are not added to the
  // caller's list.
  if (candidates.empty()) candidates = {"main", "master", "develop", "dev", "trunk"};

  // Gives the full ref, such as "refs/heads/topic", which the comparisons below rely on. It has no
  // value on a detached HEAD; the related list then stays empty and the label falls back to the
  // abbreviated name.
  const auto current_ref = run_git_optional(repo, {"symbolic-ref", "-q", "HEAD"});
  const auto abbrev = run_git_optional(repo, {"rev-parse", "--abbrev-ref", "HEAD"});
  // The one required command. In a repository without commits HEAD does not resolve, and the call
  // ends with git's error.
  auto head = run_git(repo, {"rev-parse", "HEAD"});
  if (auto* error = std::get_if<JsonRpcError>(&head)) return *error;
  const std::string head_commit = trimmed(std::get<std::string>(head));
  const auto upstream_name = run_git_optional(repo, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"});

  std::int64_t ahead = 0, behind = 0;
  json upstream = nullptr;
  if (upstream_name) {
    auto commit = run_git_optional(repo, {"rev-parse", *upstream_name});
    if (auto counts = ahead_behind(repo, "HEAD", *upstream_name)) std::tie(ahead, behind) = *counts;
    upstream = {{"commit", optional_text(commit)}, {"label", label_of_ref(*upstream_name)}, {"ref", *upstream_name}};
  }

  std::optional<std::string> base_ref;
  // The order of candidates outranks the place of the ref: for each name the local branch is tried
  // before the one on origin. On main itself the local ref is skipped as the current branch, so
  // refs/remotes/origin/main can become the base.
  for (const auto& c : candidates) {
    for (const std::string& ref : {"refs/heads/" + c, "refs/remotes/origin/" + c}) {
      if (current_ref && ref == *current_ref) continue;
      if (run_git_status(repo, {"rev-parse", "--verify", "-q", ref})) {
        base_ref = ref;
        break;
      }
    }
    if (base_ref) break;
  }
  json base = nullptr;
  if (base_ref) {
    auto commit = run_git_optional(repo, {"rev-parse", *base_ref});
    // "base..HEAD" counts commits reachable from HEAD but not from the base, and the reversed
    // range counts the opposite. With two own commits and three new ones on the base, the distance
    // is 2 ahead and 3 behind.
    auto from_base = count_or_zero(run_git_optional(repo, {"rev-list", "--count", *base_ref + "..HEAD"}));
    auto behind_base = count_or_zero(run_git_optional(repo, {"rev-list", "--count", "HEAD.." + *base_ref}));
    base = {{"commit", optional_text(commit)},
            {"distance", {{"aheadFromBase", from_base}, {"behindBase", behind_base}}},
            {"label", label_of_ref(*base_ref)},
            {"ref", *base_ref}};
  }

  json related = json::array();
  if (current_ref) {
    const std::string listed =
        run_git_optional(repo, {"for-each-ref", "--format=%(refname)%09%(objectname)%09%(upstream)", "refs/heads"})
            .value_or("");
    for (auto line : split_lines(listed)) {
      // The limit applies to branches accepted as related, not to branches examined, so unrelated
      // ones do not use it up.
      if (related.size() >= max_related) break;
      std::string fields[3];
      std::size_t start = 0;
      // Splits the line into ref, commit and upstream at the tabs. The upstream is empty for a
      // branch that tracks nothing, and fields after the last tab are left empty.
      for (int i = 0; i < 3; ++i) {
        auto tab = line.find('\t', start);
        fields[i] =
            std::string(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
          start = line.size() + 1;
          for (int j = i + 1; j < 3; ++j) fields[j].clear();
          break;
        }
        start = tab + 1;
      }
      const std::string& ref = fields[0];
      const std::string& object = fields[1];
      const std::string& branch_upstream = fields[2];
      if (ref.empty() || ref == *current_ref || (base_ref && ref == *base_ref)) continue;
      std::string relation;
      // The first relation that fits wins. The text comparison comes before the ancestor test,
      // which starts a git process for each branch that reaches it. A commit is its own ancestor,
      // so a branch at the same commit as the current one is reported as descending from it.
      if (!branch_upstream.empty() && branch_upstream == *current_ref) relation = "tracks-current";
      else if (run_git_status(repo, {"merge-base", "--is-ancestor", *current_ref, ref}))
        relation = "descends-from-current";
      else if (base_ref && !branch_upstream.empty() && branch_upstream == *base_ref) relation = "shares-base";
      else continue;
      std::int64_t branch_ahead = 0, branch_behind = 0;
      if (auto counts = ahead_behind(repo, ref, *current_ref)) std::tie(branch_ahead, branch_behind) = *counts;
      related.push_back({{"aheadOfCurrent", branch_ahead},
                         {"behindCurrent", branch_behind},
                         {"commit", object},
                         {"label", label_of_ref(ref)},
                         {"ref", ref},
                         {"relation", relation},
                         {"upstream", branch_upstream.empty() ? json(nullptr) : json(branch_upstream)}});
    }
  }

  const std::string label = current_ref ? label_of_ref(*current_ref) : abbrev.value_or("HEAD");
  const std::string upstream_label = upstream_name ? label_of_ref(*upstream_name) : "no upstream";
  std::string risk = "low";
  // High needs commits on both sides. A branch 3 ahead and 0 behind, with an upstream and no
  // related branches, stays low; without an upstream it is at least medium.
  if (ahead > 0 && behind > 0) risk = "high";
  else if (behind > 0 || !upstream_name || !related.empty()) risk = "medium";
  auto plural = [](std::int64_t n) { return n == 1 ? "" : "s"; };
  std::string summary;
  // Tests divergence first, because the single-sided cases after it would also match. Without an
  // upstream both counts are still 0, so the last text is used.
  if (ahead > 0 && behind > 0) summary = label + " diverged from " + upstream_label;
  else if (ahead > 0)
    summary = label + " has " + std::to_string(ahead) + " local commit" + plural(ahead) + " over " + upstream_label;
  else if (behind > 0)
    summary = label + " is " + std::to_string(behind) + " commit" + plural(behind) + " behind " + upstream_label;
  else summary = label + " has no detected upstream drift";

  return json{
      {"base", std::move(base)},
      {"current",
       {{"ahead", ahead},
        {"behind", behind},
        {"commit", head_commit},
        {"label", label},
        {"ref", optional_text(current_ref)}}},
      {"guidance",
       "Branch Stack is read-only over MCP. Agents may explain relationships and propose a guarded rebase/compare plan, but "
       "Ostrel UI owns checkpoints, writes and approvals."},
      {"mode", "real-git-refs-no-virtual-branches"},
      {"networkFetchPerformed", false},
      {"readOnly", true},
      {"related", std::move(related)},
      {"risk", risk},
      {"suggestedActions",
       {"compareWithBase", "showAllBranchContext", "openSafetyTimeline", "prepareGuardedRebasePlan"}},
      {"summary", summary},
      {"upstream", std::move(upstream)}};
}

}  // namespace ostrel::mcp_sidecar::localgit
