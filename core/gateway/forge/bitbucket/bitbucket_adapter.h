// The Bitbucket Cloud REST adapter (API 2.0): pull requests; it reads no CI data.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "forge/rest_adapter.h"

namespace ostrel::gateway::forge::bitbucket {

// Both credentials stay optional right down to the constructor, so an adapter can exist without
// signing in. `create` is the checked way to build one. The class overrides neither `serves_host`
// nor `rerun_check`, so host matching and requests to run a check again follow whatever
// `RestAdapter` does; a change there changes this adapter too.
class BitbucketAdapter final : public RestAdapter {
 public:
  static Result<std::shared_ptr<BitbucketAdapter>> create(std::optional<std::string> username,
                                                          std::optional<std::string> app_password,
                                                          std::optional<std::string> api_base, ForgeContext context);
  BitbucketAdapter(ApiBase base, const std::optional<std::string>& username,
                   const std::optional<std::string>& app_password, ForgeContext context);

  std::string name() const override { return "Bitbucket"; }
  PullListResult list_pull_requests(const std::string& repo, const std::string& query, int32_t state_filter,
                                    int32_t forge) const override;
  PullDetailResult get_pull_request(const std::string& repo, const std::string& pr_id) const override;
  CiChecksResult get_ci_checks(const std::string& repo, const std::string& reference) const override;
};

}  // namespace ostrel::gateway::forge::bitbucket
