#include "forge/bitbucket/bitbucket_adapter.h"

#include "forge/forge_text.h"

namespace ostrel::gateway::forge::bitbucket {
namespace {

constexpr const char* kDefaultBase = "https://api.bitbucket.org/2.0/";

struct Pull {
  v1::PullRequestDetail detail;
  int32_t state = 0;
  bool draft = false;
};

std::string endpoint_commit(const nlohmann::json& side) {
  using namespace read;
  std::string branch = req_text(required(side, "branch"), "name");
  if (const auto* commit = optional(side, "commit")) return req_text(*commit, "hash");
  return branch;
}

Pull read_pull(const nlohmann::json& j, const std::string& repo) {
  using namespace read;
  object(j);
  Pull p;
  uint64_t id = u64(required(j, "id"));
  std::string title = req_text(j, "title");
  std::string body = opt_text(j, "description").value_or("");
  std::string state = req_text(j, "state");
  std::optional<std::string> updated = opt_text(j, "updated_on");
  uint64_t comments = opt_u64(j, "comment_count");
  opt_u64(j, "task_count");  // read for its type only: tasks are not commits
  std::string author = req_text(required(j, "author"), "display_name");
  std::string head = endpoint_commit(required(j, "source"));
  std::string base = endpoint_commit(required(j, "destination"));
  std::vector<std::string> reviewers;
  if (const auto* parts = optional(j, "participants"))
    for (const auto& participant : array(*parts))
      reviewers.push_back(req_text(required(participant, "user"), "display_name"));
  p.draft = opt_bool(j, "is_work_in_progress");
  p.state = state == "OPEN" ? 1 : state == "MERGED" ? 3 : (state == "DECLINED" || state == "SUPERSEDED") ? 4 : 0;
  auto* s = p.detail.mutable_summary();
  s->mutable_id()->set_value(std::to_string(id));
  s->mutable_id()->set_forge_hint(v1::Forge(3));
  s->mutable_id()->set_remote("origin");
  s->mutable_repo_id()->set_value(repo);
  s->set_forge(v1::Forge(3));
  s->set_title(title);
  s->set_author(author);
  s->set_state(v1::PullRequestState(p.state));
  s->set_draft(p.draft);
  s->set_comment_count(static_cast<uint32_t>(comments));
  s->set_updated_unix(updated ? parse_ts(*updated) : 0);
  p.detail.set_body(body);
  p.detail.set_head_sha(head);
  p.detail.set_base_sha(base);
  for (auto& r : reviewers) p.detail.add_reviewers(r);
  return p;
}

}  // namespace

Result<std::shared_ptr<BitbucketAdapter>> BitbucketAdapter::create(std::optional<std::string> username,
                                                                   std::optional<std::string> app_password,
                                                                   std::optional<std::string> api_base,
                                                                   ForgeContext context) {
  if (Result<> ok = check_secret(username, "Bitbucket user name"); !ok.ok()) return std::move(ok).error();
  if (Result<> ok = check_secret(app_password, "Bitbucket app password"); !ok.ok()) return std::move(ok).error();
  std::string text = api_base.value_or(kDefaultBase);
  if (text.empty() || text.back() != '/') text += '/';
  Result<ApiBase> base = parse_api_base(text, "parsing BITBUCKET_API_BASE");
  if (!base.ok()) return std::move(base).error();
  auto adapter = std::make_shared<BitbucketAdapter>(std::move(*base), std::move(username), std::move(app_password),
                                                    std::move(context));
  if (Result<std::string> checked = adapter->api(""); !checked.ok()) return std::move(checked).error();
  return adapter;
}

BitbucketAdapter::BitbucketAdapter(ApiBase base, std::optional<std::string> username,
                                   std::optional<std::string> app_password, ForgeContext context)
    : RestAdapter(std::move(base), std::move(context), "bitbucket.org"),
      username_(std::move(username)),
      app_password_(std::move(app_password)) {}

std::vector<std::string> BitbucketAdapter::auth_headers() const {
  if (!username_ || !app_password_) return {};
  return {http::basic_authorization(*username_, *app_password_)};
}

Result<std::pair<std::string, std::string>> BitbucketAdapter::split_repo(const std::string& repo) {
  return split_two(repo, "Bitbucket repo_id must be in the form workspace/name");
}

std::string BitbucketAdapter::encode_repo(const std::string& workspace, const std::string& name) {
  return "repositories/" + encode_alnum(workspace) + "/" + encode_alnum(name);
}

Result<std::vector<v1::PullRequestDetail>> BitbucketAdapter::list_pull_requests(const std::string& repo,
                                                                                const std::string& query,
                                                                                int32_t state_filter, int32_t) const {
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  // Without a state the forge answers open pull requests only.
  std::string path = encode_repo(parts->first, parts->second) +
                     "/pullrequests?pagelen=50&state=OPEN&state=MERGED&state=DECLINED&state=SUPERSEDED";
  auto pulls = fetch_json<std::vector<Pull>>(
      path, {"requesting bitbucket pull requests", "bitbucket pull requests error", "decoding bitbucket pull requests"},
      [&](const nlohmann::json& j) {
        std::vector<Pull> out;
        for (const auto& item : read::array(read::required(j, "values"))) out.push_back(read_pull(item, repo));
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

Result<std::optional<v1::PullRequestDetail>> BitbucketAdapter::get_pull_request(const std::string& repo,
                                                                                const std::string& pr_id) const {
  std::optional<uint64_t> number = parse_pr_number(pr_id);
  if (!number) return adapter_error("Bitbucket pull request id must be numeric");
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  std::string path = encode_repo(parts->first, parts->second) + "/pullrequests/" + std::to_string(*number);
  auto pull = fetch_json<Pull>(
      path, {"requesting bitbucket pull request", "bitbucket pull request error", "decoding bitbucket pull request"},
      [&](const nlohmann::json& j) { return read_pull(j, repo); });
  if (!pull.ok()) return std::move(pull).error();
  return std::optional(std::move(pull->detail));
}

Result<std::vector<v1::CiCheck>> BitbucketAdapter::get_ci_checks(const std::string&, const std::string&) const {
  return std::vector<v1::CiCheck>{};
}

}  // namespace ostrel::gateway::forge::bitbucket
