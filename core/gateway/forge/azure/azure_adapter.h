// The Azure DevOps Git REST adapter (api-version 7.1-preview.1): pull requests; no CI data.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "forge/rest_adapter.h"

namespace ostrel::gateway::forge::azure {

// `create` takes the token, user name and API base as optional and may fail, while the constructor
// wants a parsed `ApiBase` and a plain token and user name, so absent values must be settled
// before construction. Unlike the Bitbucket adapter, this one overrides `serves_host`, so the
// hosts it answers for follow a rule of its own.
class AzureDevOpsAdapter final : public RestAdapter {
 public:
  static Result<std::shared_ptr<AzureDevOpsAdapter>> create(std::optional<std::string> token,
                                                            std::optional<std::string> username,
                                                            std::optional<std::string> api_base, ForgeContext context);
  AzureDevOpsAdapter(ApiBase base, const std::string& token, const std::string& username, ForgeContext context);

  std::string name() const override { return "Azure DevOps"; }
  bool serves_host(const std::string& host) const override;
  PullListResult list_pull_requests(const std::string& repo, const std::string& query, int32_t state_filter,
                                    int32_t forge) const override;
  PullDetailResult get_pull_request(const std::string& repo, const std::string& pr_id) const override;
  CiChecksResult get_ci_checks(const std::string& repo, const std::string& reference) const override;
};

}  // namespace ostrel::gateway::forge::azure
