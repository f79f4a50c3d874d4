// Keeping a repository's own configuration from starting programs when we only read it. git
// starts what `.git/config` (and the files it includes) names: filter and merge drivers that the
// repository's attributes pick, diff drivers and textconv, signature, ssh, proxy, pager and
// credential programs. A read-only run reads the configuration with its scopes first and gives git
// a command-line value for every such key whose value came from the repository, so only the
// user's and the system's own settings (or none) take effect.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::git {

// One entry of `git config --show-scope -z --list`.
struct ScopedConfigEntry {
  std::string scope;                 // "system", "global", "local", "worktree", "command"
  std::string key;                   // section and variable in lower case, subsection as written
  std::optional<std::string> value;  // none for a key written without "=" (boolean true)
};

// The entries of that listing, in git's order (later ones win).
std::vector<ScopedConfigEntry> parse_scoped_config_list(std::string_view listing);

// True when git may run the key's value as a program (or, for a filter's "required", fail a read
// once its programs are blanked).
bool names_program(std::string_view key);

// The command-line values (key, value, in order) that undo every program-naming key whose
// effective value came from the repository (local or worktree scope): an empty value first,
// which ends a list of helpers and blanks a single program, then the user's and the system's own
// values of that key again. A merge driver is replaced by git's own text merge instead of being
// blanked: an empty driver fails the whole merge.
std::vector<std::pair<std::string, std::string>> repository_program_overrides(
    const std::vector<ScopedConfigEntry>& entries);

// Whether git with these arguments could start a program the configuration names; those that
// cannot (reference and object look-ups, configuration reads) skip the listing.
bool may_start_configured_programs(const std::vector<std::string>& args);

// Whether git with these arguments may start git inside the populated submodules of the working
// tree (status, working-tree diffs, submodule listings): those reads also undo what each
// submodule's own configuration names.
bool may_enter_submodules(const std::vector<std::string>& args);

}  // namespace ostrel::git
