/*
 * Reads pull requests from Azure DevOps over REST and turns them into the gateway's messages.
 * create checks the credentials and the base address before it builds an adapter. Each pull
 * request read splits the repo id into organisation, project and repository, builds a path from
 * them and passes it to a fetch helper with read_pull as the decoder. A malformed repo or pull
 * request id is refused before anything is sent.
 */
#include "forge/azure/azure_adapter.h"

#include <array>

#include "forge/forge_text.h"
#include "ostrel/common/encoding.h"

namespace ostrel::gateway::forge::azure {
namespace {

constexpr const char* kDefaultBase = "https://dev.azure.com/";

// Case doesn't matter: "Completed" gives 3. Any other status gives 0, which leaves open, merged
// and closed all false in read_pull.
int32_t map_state(const std::string& status) {
  std::string s = lower_unicode(status);
  if (s == "active") return 1;
  if (s == "completed") return 3;
  if (s == "abandoned") return 4;
  return 0;
}

// Decodes one pull request, for the list and the single read alike. `repo` is the id the caller
// asked with and is used for the identity, so the result carries the same id as the request.
FetchedPull read_pull(const nlohmann::json& j, const std::string& repo) {
  using namespace read;
  object(j);
  FetchedPull p;
  uint64_t id = u64(required(j, "pullRequestId"));
  std::string title = req_text(j, "title");
  std::string body = opt_text(j, "description").value_or("");
  std::string status = req_text(j, "status");
  std::string created = req_text(j, "creationDate");
  std::optional<std::string> closed = opt_text(j, "closedDate");
  p.draft = opt_bool(j, "isDraft");
  std::string source = req_text(j, "sourceRefName");
  std::string target = req_text(j, "targetRefName");
  // The branch names stand in until a merge commit is found. Without one, head_sha holds a ref
  // such as "refs/heads/topic" rather than a commit id.
  std::string head = source, base = target;
  if (const auto* c = optional(j, "lastMergeSourceCommit")) head = req_text(*c, "commitId");
  if (const auto* c = optional(j, "lastMergeTargetCommit")) base = req_text(*c, "commitId");
  std::string author = req_text(required(j, "createdBy"), "displayName");
  std::vector<std::string> reviewers;
  if (const auto* r = optional(j, "reviewers"))
    for (const auto& reviewer : array(*r)) reviewers.push_back(req_text(reviewer, "displayName"));
  int32_t mapped = map_state(status);
  // The flags follow from the mapped state, so at most one is true: "completed" maps to 3 and sets
  // only merged.
  p.open = mapped == 1;
  p.merged = mapped == 3;
  p.closed = mapped == 4;
  auto* s = p.detail.mutable_summary();
  // Kind 4 is the number forge_display_name shows as Azure DevOps.
  set_pull_identity(*s, v1::Forge(4), id, repo);
  s->set_title(title);
  s->set_author(author);
  s->set_state(v1::PullRequestState(mapped));
  s->set_draft(p.draft);
  // Of the two dates read, the closing one wins; a pull request still open shows its creation
  // time.
  s->set_updated_unix(parse_ts(closed ? *closed : created));
  p.detail.set_body(body);
  p.detail.set_head_sha(head);
  p.detail.set_base_sha(base);
  for (auto& r : reviewers) p.detail.add_reviewers(r);
  return p;
}

// Cuts at the first two slashes and leaves later ones in the last part: "a/b/c/d" gives "a", "b"
// and "c/d". With fewer than two slashes it is an error.
Result<std::array<std::string, 3>> split_repo(const std::string& repo) {
  auto first = repo.find('/');
  auto second = first == std::string::npos ? std::string::npos : repo.find('/', first + 1);
  if (second == std::string::npos) return adapter_error("Azure repo_id must be org/project/repo");
  return std::array<std::string, 3>{repo.substr(0, first), repo.substr(first + 1, second - first - 1),
                                    repo.substr(second + 1)};
}

// Each part is encoded by itself before the slashes are added, so encoding can't touch the
// separators.
std::string repo_path(const std::array<std::string, 3>& p) {
  return percent_encode_alnum(p[0]) + "/" + percent_encode_alnum(p[1]) + "/_apis/git/repositories/" +
         percent_encode_alnum(p[2]) + "/pullrequests";
}

}  // namespace

Result<std::shared_ptr<AzureDevOpsAdapter>> AzureDevOpsAdapter::create(std::optional<std::string> token,
                                                                       std::optional<std::string> username,
                                                                       std::optional<std::string> api_base,
                                                                       ForgeContext context) {
  // Must come first, as the token is dereferenced further down.
  if (!token) return adapter_error("AZURE_DEVOPS_TOKEN is required");
  if (Result<> ok = check_secret(token, "Azure DevOps token"); !ok.ok()) return std::move(ok).error();
  // The user name is optional, but it ends up in the same authorization header as the token and so
  // gets the same check.
  if (Result<> ok = check_secret(username, "Azure DevOps user name"); !ok.ok()) return std::move(ok).error();
  Result<ApiBase> base = parse_api_folder(api_base, kDefaultBase, "parsing AZURE_DEVOPS_API_BASE");
  if (!base.ok()) return std::move(base).error();
  // Without a user name, "pat" fills that half of the Basic credentials.
  return pin_checked(
      std::make_shared<AzureDevOpsAdapter>(std::move(*base), *token, username.value_or("pat"), std::move(context)));
}

AzureDevOpsAdapter::AzureDevOpsAdapter(ApiBase base, const std::string& token, const std::string& username,
                                       ForgeContext context)
    : RestAdapter(std::move(base), std::move(context), "dev.azure.com", {http::basic_authorization(username, token)}) {}

// The registry asks this before it lets the kind's default serve a remote. The leading dot demands
// a subdomain: "org.visualstudio.com" passes, "notvisualstudio.com" does not, and other hosts are
// left to the base class.
bool AzureDevOpsAdapter::serves_host(const std::string& host) const {
  return host == "ssh.dev.azure.com" || host.ends_with(".visualstudio.com") || RestAdapter::serves_host(host);
}

PullListResult AzureDevOpsAdapter::list_pull_requests(const std::string& repo, const std::string& query,
                                                      int32_t state_filter, int32_t) const {
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  // Asks for pull requests in every state, at most 50, because the state filter and the query are
  // not part of the URL but go to fetch_pulls. The dollar sign in the parameter name is
  // form-encoded.
  std::string path =
      repo_path(*parts) + "?searchCriteria.status=all&" + form_encode("$top") + "=50&api-version=7.1-preview.1";
  return fetch_pulls(
      path, {"requesting Azure DevOps pull requests", "azure pull requests error", "decoding Azure pull requests"},
      "value", [&](const nlohmann::json& j) { return read_pull(j, repo); }, state_filter, query);
}

PullDetailResult AzureDevOpsAdapter::get_pull_request(const std::string& repo, const std::string& pr_id) const {
  // The path is built from the parsed number, not from the caller's text, so nothing else in pr_id
  // can reach the URL.
  std::optional<uint64_t> number = parse_pr_number(pr_id);
  if (!number) return adapter_error("Azure pull request id must be numeric");
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  std::string path = repo_path(*parts) + "/" + std::to_string(*number) + "?api-version=7.1-preview.1";
  auto pull = fetch_json<FetchedPull>(
      path, {"requesting Azure DevOps pull request", "azure pull request error", "decoding Azure pull request"},
      [&](const nlohmann::json& j) { return read_pull(j, repo); });
  if (!pull.ok()) return std::move(pull).error();
  // Only the message is passed on; the draft and state flags beside it are dropped.
  return std::optional(std::move(pull->detail));
}

// Answers with an empty list and sends no request, so a caller sees no checks rather than a
// failure.
CiChecksResult AzureDevOpsAdapter::get_ci_checks(const std::string&, const std::string&) const {
  return std::vector<v1::CiCheck>{};
}

}  // namespace ostrel::gateway::forge::azure
