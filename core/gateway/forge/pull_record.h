// The pull-request record that GitHub answers and Gitea copies: one reader for the fields both
// send alike, so a fix to how a title, a label or a head reads lands for both forges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "forge/rest_adapter.h"

namespace ostrel::gateway::forge {

// What the two forges send under the same keys.
struct PullRecord {
  uint64_t number = 0;
  std::string title, body, state, updated, author, head_sha, base_sha;
  bool draft = false;
  std::vector<std::string> labels;
  uint64_t comments = 0, commits = 0;
};

// Reads the shared keys of one record; a missing required key or a wrong type throws
// DecodeFailure, as the other record readers do.
PullRecord read_pull_record(const nlohmann::json& record);

// The pull request that `record` describes, with the state the forge's own rule mapped it to.
// The open/closed/merged flags the state filter asks of it are the caller's to set.
FetchedPull fetched_pull(const PullRecord& record, v1::Forge forge, v1::PullRequestState state, const std::string& repo,
                         uint64_t comment_count);

}  // namespace ostrel::gateway::forge
