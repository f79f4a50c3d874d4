// The GitLab REST adapter (API v4): merge requests, one merge request with its changes, and the
// pipelines of a commit.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "forge/rest_adapter.h"

namespace ostrel::gateway::forge::gitlab {

class GitlabAdapter final : public RestAdapter {
 public:
  static Result<std::shared_ptr<GitlabAdapter>> create(std::optional<std::string> token,
                                                       std::optional<std::string> api_base, ForgeContext context);
  GitlabAdapter(ApiBase base, const std::optional<std::string>& token, ForgeContext context);

  std::string name() const override { return "GitLab"; }
  PullListResult list_pull_requests(const std::string& repo, const std::string& query, int32_t state_filter,
                                    int32_t forge) const override;
  PullDetailResult get_pull_request(const std::string& repo, const std::string& pr_id) const override;
  CiChecksResult get_ci_checks(const std::string& repo, const std::string& reference) const override;
};

int32_t map_ci_state(const std::string& status);

// Added and deleted lines of a unified diff body ("+"/"-" lines, file headers excluded).
std::pair<int32_t, int32_t> count_diff_lines(const std::string& diff);

}  // namespace ostrel::gateway::forge::gitlab
