// The GitHub REST adapter (API version 2022-11-28): pull requests, one pull request with its
// files, and the check runs of a commit.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "forge/rest_adapter.h"

namespace ostrel::gateway::forge::github {

class GithubAdapter final : public RestAdapter {
 public:
  static Result<std::shared_ptr<GithubAdapter>> create(std::optional<std::string> token,
                                                       std::optional<std::string> api_base, ForgeContext context);

  std::string name() const override { return "GitHub"; }
  PullListResult list_pull_requests(const std::string& repo, const std::string& query, int32_t state_filter,
                                    int32_t forge) const override;
  PullDetailResult get_pull_request(const std::string& repo, const std::string& pr_id) const override;
  CiChecksResult get_ci_checks(const std::string& repo, const std::string& reference) const override;

  GithubAdapter(ApiBase base, const std::optional<std::string>& token, ForgeContext context);
};

// Check-run status and conclusion to the protocol's CI state.
int32_t map_ci_state(const std::string& status, const std::optional<std::string>& conclusion);

}  // namespace ostrel::gateway::forge::github
