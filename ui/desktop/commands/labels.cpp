/*
 * Turns protocol numbers into words by first converting each to a known enumeration value, then
 * looking that up. Numbers the conversion does not know fall back to a default word, or to no
 * value for reset modes.
 */
#include "commands/labels.h"

#include <string_view>

#include "commands/proto_conversions.h"

namespace ostrel::desktop::commands {

std::string branch_relation_label(std::int32_t relation) {
  static constexpr const char* labels[] = {"unspecified",    "local-only",    "remote-only",    "paired-untracked",
                                           "tracked-synced", "tracked-ahead", "tracked-behind", "tracked-diverged"};
  auto kind = branch_relation_from_number(relation);
  // The enumeration value is the index, so the table must keep the protocol's order: 5 gives
  // "tracked-ahead".
  return labels[kind ? static_cast<int>(*kind) : 0];
}

std::string tag_kind_label(std::int32_t kind) {
  auto k = tag_kind_from_number(kind);
  if (k == gitclient::v1::TAG_KIND_ANNOTATED) return "annotated";
  if (k == gitclient::v1::TAG_KIND_SIGNED) return "signed";
  return "lightweight";
}

std::string rebase_operation_label(std::int32_t operation) {
  static constexpr const char* labels[] = {"rebase", "rebase", "interactive-rebase", "cherry-pick", "revert",
                                           "reset",  "merge"};
  auto op = rebase_operation_from_number(operation);
  // Entries 0 and 1 are both "rebase", so an unspecified operation reads like a plain one.
  return labels[op ? static_cast<int>(*op) : 0];
}

std::optional<std::string> reset_mode_label(std::int32_t mode) {
  // Reset modes travel as a four-valued enumeration: 0 unspecified, then soft, mixed, hard.
  auto m = four_valued_from_number(mode);
  // Zero is refused here, so the empty entry below only keeps the indexes aligned: 2 gives
  // "mixed".
  if (!m || *m == 0) return std::nullopt;
  static constexpr const char* labels[] = {"", "soft", "mixed", "hard"};
  return std::string(labels[*m]);
}

std::string branch_short_name(const std::string& full_ref) {
  // At most one prefix goes, and the remote's name stays: "refs/remotes/origin/main" becomes
  // "origin/main".
  for (std::string_view prefix : {"refs/heads/", "refs/remotes/"})
    if (full_ref.starts_with(prefix)) return full_ref.substr(prefix.size());
  return full_ref;
}

}  // namespace ostrel::desktop::commands
