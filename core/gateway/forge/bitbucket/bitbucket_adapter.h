// The Bitbucket Cloud REST adapter (API 2.0): pull requests; it reads no CI data.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "forge/rest_adapter.h"

namespace ostrel::gateway::forge::bitbucket {

class BitbucketAdapter final : public RestAdapter {
 public:
  static Result<std::shared_ptr<BitbucketAdapter>> create(std::optional<std::string> username,
                                                          std::optional<std::string> app_password,
                                                          std::optional<std::string> api_base, ForgeContext context);
  BitbucketAdapter(ApiBase base, std::optional<std::string> username, std::optional<std::string> app_password,
                   ForgeContext context);

  std::string name() const override { return "Bitbucket"; }
  Result<std::vector<v1::PullRequestDetail>> list_pull_requests(const std::string& repo, const std::string& query,
                                                                int32_t state_filter, int32_t forge) const override;
  Result<std::optional<v1::PullRequestDetail>> get_pull_request(const std::string& repo,
                                                                const std::string& pr_id) const override;
  Result<std::vector<v1::CiCheck>> get_ci_checks(const std::string& repo, const std::string& reference) const override;

  static Result<std::pair<std::string, std::string>> split_repo(const std::string& repo);
  static std::string encode_repo(const std::string& workspace, const std::string& name);

 private:
  std::vector<std::string> auth_headers() const override;
  std::optional<std::string> username_, app_password_;
};

}  // namespace ostrel::gateway::forge::bitbucket
