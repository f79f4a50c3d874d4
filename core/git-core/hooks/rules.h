// A repository's hook rules: ".zazuvuro/hooks.json" at the working-tree root, or built-in rules
// chosen by the package-manager files there; the glob patterns that match changed paths; and the
// proposed action a rule becomes. Read afresh on every use.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::hooks {

struct HookRule {
  std::string name;
  std::vector<std::string> triggers;
  std::string run;
  bool automatic = false;  // "auto" in the file
  bool operator==(const HookRule&) const = default;
};

// The rules file's text as rules: an object with an optional "hooks" array (or the positional
// forms). INVALID_ARGUMENT naming the fault for anything else.
Result<std::vector<HookRule>> parse_hook_rules(std::string_view text);

// The rules of the repository at `repo`; never fails (problems are logged and give no rules).
std::vector<HookRule> load_hook_rules(const std::filesystem::path& repo);

// Whether `pattern` matches one of `paths` whole; an invalid pattern is logged and never matches.
bool glob_match(std::string_view pattern, const std::vector<std::string>& paths);

// Whether `pattern` is a valid pattern; `why` gets the fault otherwise.
bool glob_is_valid(std::string_view pattern, std::string* why);

// The action that proposes a rule: category "environment", severity "medium", label "Run".
gitclient::v1::ProposedAction proposed_action_from_rule(const HookRule& rule);

}  // namespace ostrel::git_core::hooks
