// The records of the policy commands: a repository's commit policy, the commit to check against it
// and what breaks it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::policy {

// None of these fields is optional, so read_record refuses an object that lacks one of the keys;
// the false initializers do not fill in for it. The JSON keys are the strings in fields(),
// independent of the member names, and a member not listed there is neither written nor read.
struct UiPolicyConfig {
  bool require_signed_commits = false;
  bool require_signed_tags = false;
  bool enforce_dco = false;
  bool allow_unsigned_merges = false;
  std::vector<std::string> allowed_signers;
  std::vector<std::string> protected_branches;
  bool operator==(const UiPolicyConfig&) const = default;
  static constexpr auto fields() {
    using R = UiPolicyConfig;
    return std::tuple{field("require_signed_commits", &R::require_signed_commits),
                      field("require_signed_tags", &R::require_signed_tags),
                      field("enforce_dco", &R::enforce_dco),
                      field("allow_unsigned_merges", &R::allow_unsigned_merges),
                      field("allowed_signers", &R::allowed_signers),
                      field("protected_branches", &R::protected_branches)};
  }
};

// The policy is a plain member, not an optional, so whoever builds an item must supply one; it is
// written as a nested object through its own fields().
struct UiPolicyListItem {
  std::string repo_id;
  UiPolicyConfig policy;
  static constexpr auto fields() {
    using R = UiPolicyListItem;
    return std::tuple{field("repo_id", &R::repo_id), field("policy", &R::policy)};
  }
};

struct UiPolicyViolation {
  std::string code;
  std::string message;
  // Declared with field(), so an absent hint is written as null and its key stays.
  std::optional<std::string> hint;
  static constexpr auto fields() {
    using R = UiPolicyViolation;
    return std::tuple{field("code", &R::code), field("message", &R::message), field("hint", &R::hint)};
  }
};

// All five are optional, so a key that is missing or null reads as absent. In the array form of
// read_record the length still counts: four values fail with "invalid length 4", since five are
// expected, and their order is that of fields().
struct UiCommitValidationInput {
  std::optional<std::string> branch;
  std::optional<std::string> message;
  std::optional<bool> is_signed;
  std::optional<std::string> signer;
  std::optional<bool> has_signoff;
  bool operator==(const UiCommitValidationInput&) const = default;
  static constexpr auto fields() {
    using R = UiCommitValidationInput;
    return std::tuple{field("branch", &R::branch), field("message", &R::message), field("is_signed", &R::is_signed),
                      field("signer", &R::signer), field("has_signoff", &R::has_signoff)};
  }
};

}  // namespace ostrel::desktop::commands::policy
