#include "forge/azure/azure_adapter.h"

#include "forge/forge_text.h"

namespace ostrel::gateway::forge::azure {
namespace {

constexpr const char* kDefaultBase = "https://dev.azure.com/";

struct Pull {
  v1::PullRequestDetail detail;
  int32_t state = 0;
  bool draft = false;
};

Pull read_pull(const nlohmann::json& j, const std::string& repo) {
  using namespace read;
  object(j);
  Pull p;
  uint64_t id = u64(required(j, "pullRequestId"));
  std::string title = req_text(j, "title");
  std::string body = opt_text(j, "description").value_or("");
  std::string status = req_text(j, "status");
  std::string created = req_text(j, "creationDate");
  std::optional<std::string> closed = opt_text(j, "closedDate");
  p.draft = opt_bool(j, "isDraft");
  std::string source = req_text(j, "sourceRefName");
  std::string target = req_text(j, "targetRefName");
  std::string head = source, base = target;
  if (const auto* c = optional(j, "lastMergeSourceCommit")) head = req_text(*c, "commitId");
  if (const auto* c = optional(j, "lastMergeTargetCommit")) base = req_text(*c, "commitId");
  std::string author = req_text(required(j, "createdBy"), "displayName");
  std::vector<std::string> reviewers;
  if (const auto* r = optional(j, "reviewers"))
    for (const auto& reviewer : array(*r)) reviewers.push_back(req_text(reviewer, "displayName"));
  p.state = AzureDevOpsAdapter::map_state(status);
  auto* s = p.detail.mutable_summary();
  s->mutable_id()->set_value(std::to_string(id));
  s->mutable_id()->set_forge_hint(v1::Forge(4));
  s->mutable_id()->set_remote("origin");
  s->mutable_repo_id()->set_value(repo);
  s->set_forge(v1::Forge(4));
  s->set_title(title);
  s->set_author(author);
  s->set_state(v1::PullRequestState(p.state));
  s->set_draft(p.draft);
  s->set_updated_unix(parse_ts(closed ? *closed : created));
  p.detail.set_body(body);
  p.detail.set_head_sha(head);
  p.detail.set_base_sha(base);
  for (auto& r : reviewers) p.detail.add_reviewers(r);
  return p;
}

}  // namespace

int32_t AzureDevOpsAdapter::map_state(const std::string& status) {
  std::string s = lower_unicode(status);
  if (s == "active") return 1;
  if (s == "completed") return 3;
  if (s == "abandoned") return 4;
  return 0;
}

Result<std::shared_ptr<AzureDevOpsAdapter>> AzureDevOpsAdapter::create(std::optional<std::string> token,
                                                                       std::optional<std::string> username,
                                                                       std::optional<std::string> api_base,
                                                                       ForgeContext context) {
  if (!token) return adapter_error("AZURE_DEVOPS_TOKEN is required");
  if (Result<> ok = check_secret(token, "Azure DevOps token"); !ok.ok()) return std::move(ok).error();
  if (Result<> ok = check_secret(username, "Azure DevOps user name"); !ok.ok()) return std::move(ok).error();
  std::string text = api_base.value_or(kDefaultBase);
  if (text.empty() || text.back() != '/') text += '/';
  Result<ApiBase> base = parse_api_base(text, "parsing AZURE_DEVOPS_API_BASE");
  if (!base.ok()) return std::move(base).error();
  auto adapter = std::make_shared<AzureDevOpsAdapter>(std::move(*base), std::move(*token), username.value_or("pat"),
                                                      std::move(context));
  if (Result<std::string> checked = adapter->api(""); !checked.ok()) return std::move(checked).error();
  return adapter;
}

AzureDevOpsAdapter::AzureDevOpsAdapter(ApiBase base, std::string token, std::string username, ForgeContext context)
    : RestAdapter(std::move(base), std::move(context), "dev.azure.com"),
      token_(std::move(token)),
      username_(std::move(username)) {}

bool AzureDevOpsAdapter::serves_host(const std::string& host) const {
  return host == "ssh.dev.azure.com" || host.ends_with(".visualstudio.com") || RestAdapter::serves_host(host);
}

std::vector<std::string> AzureDevOpsAdapter::auth_headers() const {
  return {http::basic_authorization(username_, token_)};
}

Result<std::array<std::string, 3>> AzureDevOpsAdapter::split_repo(const std::string& repo) {
  auto first = repo.find('/');
  auto second = first == std::string::npos ? std::string::npos : repo.find('/', first + 1);
  if (second == std::string::npos) return adapter_error("Azure repo_id must be org/project/repo");
  return std::array<std::string, 3>{repo.substr(0, first), repo.substr(first + 1, second - first - 1),
                                    repo.substr(second + 1)};
}

namespace {
std::string repo_path(const std::array<std::string, 3>& p) {
  return encode_alnum(p[0]) + "/" + encode_alnum(p[1]) + "/_apis/git/repositories/" + encode_alnum(p[2]) +
         "/pullrequests";
}
}  // namespace

Result<std::vector<v1::PullRequestDetail>> AzureDevOpsAdapter::list_pull_requests(const std::string& repo,
                                                                                  const std::string& query,
                                                                                  int32_t state_filter, int32_t) const {
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  std::string path =
      repo_path(*parts) + "?searchCriteria.status=all&" + encode_form("$top") + "=50&api-version=7.1-preview.1";
  auto pulls = fetch_json<std::vector<Pull>>(
      path, {"requesting Azure DevOps pull requests", "azure pull requests error", "decoding Azure pull requests"},
      [&](const nlohmann::json& j) {
        std::vector<Pull> out;
        for (const auto& item : read::array(read::required(j, "value"))) out.push_back(read_pull(item, repo));
        return out;
      });
  if (!pulls.ok()) return std::move(pulls).error();
  std::string q = lower_unicode(query);
  std::vector<v1::PullRequestDetail> out;
  for (auto& p : *pulls)
    if (state_passes(state_filter, p.state == 1, p.state == 4, p.state == 3, p.draft) &&
        matches_query(q, p.detail.summary().title(), p.detail.summary().author()))
      out.push_back(std::move(p.detail));
  sort_newest_first(out);
  return out;
}

Result<std::optional<v1::PullRequestDetail>> AzureDevOpsAdapter::get_pull_request(const std::string& repo,
                                                                                  const std::string& pr_id) const {
  std::optional<uint64_t> number = parse_pr_number(pr_id);
  if (!number) return adapter_error("Azure pull request id must be numeric");
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  std::string path = repo_path(*parts) + "/" + std::to_string(*number) + "?api-version=7.1-preview.1";
  auto pull = fetch_json<Pull>(
      path, {"requesting Azure DevOps pull request", "azure pull request error", "decoding Azure pull request"},
      [&](const nlohmann::json& j) { return read_pull(j, repo); });
  if (!pull.ok()) return std::move(pull).error();
  return std::optional(std::move(pull->detail));
}

Result<std::vector<v1::CiCheck>> AzureDevOpsAdapter::get_ci_checks(const std::string&, const std::string&) const {
  return std::vector<v1::CiCheck>{};
}

}  // namespace ostrel::gateway::forge::azure
