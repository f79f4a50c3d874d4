/*
 * Finds the configuration keys through which a repository could make git start a program, and
 * builds the values that displace them. The runner first asks whether a subcommand may start such
 * programs at all. If so, it gathers scoped entries, from git's listing parsed here or read in
 * process, and turns them into overrides passed as command-line configuration. The override pairs
 * must be applied in the order returned, because a key can occur several times and later pairs
 * build on earlier ones. Nothing is kept between calls.
 */
#include "ostrel/git/repository_programs.h"

#include <algorithm>
#include <map>
#include <set>

#include "ostrel/git/runner.h"

namespace ostrel::git {
namespace {

// The key's section, subsection ("" when none) and variable.
struct KeyParts {
  // Views into the string given to split_key, so that string must outlive them.
  std::string_view section, subsection, variable;
};

// Cuts at the first and the last dot, since a subsection may itself contain dots:
// "filter.a.b.clean" gives "filter", "a.b" and "clean". A key without a dot gives nullopt.
std::optional<KeyParts> split_key(std::string_view key) {
  std::size_t first = key.find('.');
  std::size_t last = key.rfind('.');
  if (first == std::string_view::npos) return std::nullopt;
  KeyParts parts;
  parts.section = key.substr(0, first);
  parts.variable = key.substr(last + 1);
  // With a single dot, first equals last and the subsection stays empty.
  if (last > first) parts.subsection = key.substr(first + 1, last - first - 1);
  return parts;
}

bool is_repository_scope(std::string_view scope) { return scope == "local" || scope == "worktree"; }

// git's own three-way text merge, for a repository's merge driver: the answer git gives for a
// path without one.
constexpr char kTextMergeDriver[] = "git merge-file --quiet %A %O %B";

}  // namespace

// Each record is scope, NUL, key, newline, value, NUL: "local\0core.pager\nless\0" gives scope
// "local", key "core.pager" and value "less". A tail with no NUL after its scope is dropped.
std::vector<ScopedConfigEntry> parse_scoped_config_list(std::string_view listing) {
  std::vector<ScopedConfigEntry> entries;
  while (!listing.empty()) {
    std::size_t scope_end = listing.find('\0');
    if (scope_end == std::string_view::npos) break;
    std::size_t entry_end = listing.find('\0', scope_end + 1);
    if (entry_end == std::string_view::npos) entry_end = listing.size();
    std::string_view entry = listing.substr(scope_end + 1, entry_end - scope_end - 1);
    ScopedConfigEntry e;
    e.scope = std::string(listing.substr(0, scope_end));
    std::size_t nl = entry.find('\n');
    e.key = std::string(entry.substr(0, nl));
    // Only the first newline separates, so a value may span lines. Without one the value stays
    // unset, which is distinct from an empty value.
    if (nl != std::string_view::npos) e.value = std::string(entry.substr(nl + 1));
    entries.push_back(std::move(e));
    // When the final NUL is missing, entry_end + 1 lies past the end, and remove_prefix must not
    // be given more than the size.
    listing.remove_prefix(std::min(entry_end + 1, listing.size()));
  }
  return entries;
}

// Comparison is exact, so section and variable must arrive in lower case, as git lists them and
// canonical_key makes them. Whether a subsection is present matters: "diff.external" matches,
// "diff.x.external" does not.
bool names_program(std::string_view key) {
  auto parts = split_key(key);
  if (!parts) return false;
  const auto [section, subsection, variable] = *parts;
  const bool sub = !subsection.empty();
  if (section == "filter")
    return sub && (variable == "clean" || variable == "smudge" || variable == "process" || variable == "required");
  if (section == "merge") return sub && variable == "driver";
  if (section == "diff") return sub ? (variable == "command" || variable == "textconv") : variable == "external";
  if (section == "gpg") return variable == "program" || (subsection == "ssh" && variable == "defaultkeycommand");
  if (section == "core")
    return !sub &&
           (variable == "fsmonitor" || variable == "pager" || variable == "editor" || variable == "sshcommand" ||
            variable == "gitproxy" || variable == "askpass" || variable == "alternaterefscommand");
  if (section == "credential") return variable == "helper";
  // The variable here is a git command's name, so no fixed list can be checked.
  if (section == "pager") return !sub;
  if (section == "sequence") return !sub && variable == "editor";
  if (section == "remote") return sub && (variable == "uploadpack" || variable == "receivepack");
  if (section == "mergetool" || section == "difftool") return sub && (variable == "cmd" || variable == "path");
  if (section == "tar") return sub && variable == "command";
  if (section == "interactive") return !sub && variable == "difffilter";
  if (section == "uploadpack") return !sub && variable == "packobjectshook";
  return false;
}

// For a global core.pager "less" followed by a local "x", the result is the replacement pair for
// core.pager, then core.pager "less". git takes the last one, so the user's pager is back in
// effect. Keys the repository does not set yield nothing.
std::vector<std::pair<std::string, std::string>> repository_program_overrides(
    const std::vector<ScopedConfigEntry>& entries) {
  // Per key: whether the value in effect came from the repository, and the trusted values.
  struct KeyState {
    bool from_repository = false;
    std::vector<std::string> trusted;
    std::size_t first = 0;  // order of first appearance, so the overrides are stable
  };
  std::map<std::string, KeyState> keys;
  std::size_t order = 0;
  for (const auto& e : entries) {
    if (!names_program(e.key)) continue;
    auto [it, added] = keys.try_emplace(e.key);
    // Only a key's first entry takes a number; later ones add to the same state.
    if (added) it->second.first = order++;
    KeyState& state = it->second;
    if (is_repository_scope(e.scope)) {
      state.from_repository = true;
      continue;
    }
    // A later value from the command line wins over the repository's: nothing to undo then.
    if (e.scope == "command") state.from_repository = false;
    // git reads a key listed without a value as boolean true.
    state.trusted.push_back(e.value.value_or("true"));
  }
  // Pointers to map elements stay valid because the map no longer changes.
  std::vector<const std::pair<const std::string, KeyState>*> chosen;
  for (const auto& kv : keys)
    if (kv.second.from_repository) chosen.push_back(&kv);
  // The map iterates by key name; this restores the order of first appearance. The numbers are
  // unique, so there are no ties.
  std::sort(chosen.begin(), chosen.end(), [](auto* a, auto* b) { return a->second.first < b->second.first; });
  std::vector<std::pair<std::string, std::string>> overrides;
  for (const auto* kv : chosen) {
    const std::string& key = kv->first;
    auto parts = split_key(key);
    // The section is enough to check, as names_program admits no merge key but the driver.
    bool merge_driver = parts && parts->section == "merge";
    overrides.emplace_back(key, merge_driver ? kTextMergeDriver : "");
    for (const std::string& value : kv->second.trusted) overrides.emplace_back(key, value);
  }
  return overrides;
}

// An unknown or absent subcommand counts as one that may start programs. False makes the runner
// skip reading the configuration.
bool may_start_configured_programs(const std::vector<std::string>& args) {
  std::size_t at = 0;
  std::string sub = git_subcommand(args, &at);
  // "config" must stay here: the runner lists the configuration through run_git itself, and would
  // otherwise ask for overrides again without end.
  static const std::set<std::string> kNever = {"rev-parse",     "rev-list",         "for-each-ref", "config",
                                               "ls-tree",       "merge-base",       "show-ref",     "symbolic-ref",
                                               "count-objects", "check-ref-format", "check-ignore", "check-attr"};
  if (kNever.count(sub)) return false;
  if (sub == "cat-file") {
    // Only its filter and textconv modes run drivers.
    for (std::size_t i = at + 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--filters" || a == "--textconv" || a.rfind("--filters", 0) == 0) return true;
    }
    return false;
  }
  return true;
}

// True makes the runner collect overrides from every populated submodule too. A plain "ls-files"
// must give false, since that is how the runner finds those submodules.
bool may_enter_submodules(const std::vector<std::string>& args) {
  std::size_t at = 0;
  const std::string sub = git_subcommand(args, &at);
  static const std::set<std::string> kEntering = {"status",     "diff",      "diff-files",
                                                  "diff-index", "submodule", "describe"};
  if (kEntering.count(sub)) return true;
  // These enter submodules only when asked to.
  if (sub == "grep" || sub == "ls-files")
    return std::find(args.begin() + static_cast<std::ptrdiff_t>(at), args.end(), "--recurse-submodules") != args.end();
  return false;
}

}  // namespace ostrel::git
