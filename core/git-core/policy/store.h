// Commit policies as stored: one JSON file per repository, "policies/<repo_id>.json" in the run
// directory, written whole and atomically; a file that is missing or not exactly a policy reads
// as absent, and the default policy (nothing required) stands in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::policy {

struct StoredPolicy {
  bool require_signed_commits = false;
  bool require_signed_tags = false;
  bool enforce_dco = false;
  std::vector<std::string> allowed_signers;
  std::vector<std::string> protected_branches;
  bool allow_unsigned_merges = false;
  bool operator==(const StoredPolicy&) const = default;
};

gitclient::v1::Policy stored_policy_to_proto(const StoredPolicy& p);
StoredPolicy proto_policy_to_stored(const gitclient::v1::Policy& p);

// The policy file of `repo_id`, or none (no run directory, or an id that is no plain file stem).
std::optional<std::filesystem::path> policy_store_path(const ServiceContext& ctx, std::string_view repo_id);

// The file's text: the six keys in order, pretty-printed, no final line feed.
std::string serialize_policy(const StoredPolicy& p);
// A policy from a file's text: exactly the six keys (others ignored) with their types, none twice.
std::optional<StoredPolicy> parse_policy(std::string_view text);

// The stored policy, or none when there is no usable file.
std::optional<StoredPolicy> read_stored_policy(const ServiceContext& ctx, std::string_view repo_id);
// The stored policy, else the default one.
StoredPolicy load_policy_from_disk(const ServiceContext& ctx, std::string_view repo_id);
// Writes the policy file whole; a failed write leaves the previous file as it was.
Result<> save_policy_to_disk(const ServiceContext& ctx, std::string_view repo_id, const StoredPolicy& p);

struct PolicyItem {
  std::string repo_id;
  StoredPolicy policy;
};
// Every "<id>.json" of the policies folder, in listing order; unreadable files with the default.
std::vector<PolicyItem> list_stored_policies(const ServiceContext& ctx);

}  // namespace ostrel::git_core::policy
