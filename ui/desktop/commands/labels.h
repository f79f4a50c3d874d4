// The words the page gets for the protocol's numbers: branch relations, tag kinds, rebase
// operations and reset modes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::desktop::commands {

// "local-only" ... "tracked-diverged" for 1 to 7; "unspecified" for any other number.
std::string branch_relation_label(std::int32_t relation);
// "annotated" for 2, "signed" for 3, "lightweight" for any other number.
std::string tag_kind_label(std::int32_t kind);
// "rebase" ... "merge" for 1 to 6; "rebase" for any other number.
std::string rebase_operation_label(std::int32_t operation);
// "soft", "mixed", "hard" for 1 to 3; nothing for any other number.
std::optional<std::string> reset_mode_label(std::int32_t mode);
// The name shown for a branch the service gave no display name: without "refs/heads/" or
// "refs/remotes/" when it starts with one, else the full name itself.
std::string branch_short_name(const std::string& full_ref);

}  // namespace ostrel::desktop::commands
