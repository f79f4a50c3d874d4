// The Gitea REST adapter (API v1): pull requests, one pull request with its files, and the commit
// statuses of a commit.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "forge/rest_adapter.h"

namespace ostrel::gateway::forge::gitea {

class GiteaAdapter final : public RestAdapter {
 public:
  static Result<std::shared_ptr<GiteaAdapter>> create(std::optional<std::string> token,
                                                      std::optional<std::string> api_base, ForgeContext context);
  GiteaAdapter(ApiBase base, const std::optional<std::string>& token, ForgeContext context);

  std::string name() const override { return "Gitea"; }
  PullListResult list_pull_requests(const std::string& repo, const std::string& query, int32_t state_filter,
                                    int32_t forge) const override;
  PullDetailResult get_pull_request(const std::string& repo, const std::string& pr_id) const override;
  CiChecksResult get_ci_checks(const std::string& repo, const std::string& reference) const override;
};

int32_t map_ci_state(const std::string& status);

// The statuses body as UTF-8: a byte-order mark wins over the Content-Type charset; UTF-16 is
// converted; malformed sequences become replacement characters.
std::string body_text(const std::string& body, const std::string& content_type);

}  // namespace ostrel::gateway::forge::gitea
