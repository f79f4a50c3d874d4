/*
 * Turns Bitbucket Cloud pull requests into the gateway's own records. Both queries split the
 * repository id into workspace and name, build a path relative to the API base and pass it to the
 * fetch helpers of `RestAdapter` with `read_pull` as the reader. Malformed ids are refused before
 * a request goes out. Credentials become headers once, at construction.
 */
#include "forge/bitbucket/bitbucket_adapter.h"

#include "forge/forge_text.h"
#include "ostrel/common/encoding.h"

namespace ostrel::gateway::forge::bitbucket {
namespace {

constexpr const char* kDefaultBase = "https://api.bitbucket.org/2.0/";

// Names the commit at one end of a pull request. The branch name is read first, so it is demanded
// even when the hash is what gets returned. Without a commit object the branch name stands in, so
// a head or base value may be a name, not a hash.
std::string endpoint_commit(const nlohmann::json& side) {
  using namespace read;
  std::string branch = req_text(required(side, "branch"), "name");
  if (const auto* commit = optional(side, "commit")) return req_text(*commit, "hash");
  return branch;
}

// Serves the list and the single look-up alike, so a field made mandatory here is demanded of both
// answers.
FetchedPull read_pull(const nlohmann::json& j, const std::string& repo) {
  using namespace read;
  object(j);
  FetchedPull p;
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
  // Participants are taken in the order sent and not deduplicated; the field itself may be absent,
  // which leaves no reviewers.
  if (const auto* parts = optional(j, "participants"))
    for (const auto& participant : array(*parts))
      reviewers.push_back(req_text(required(participant, "user"), "display_name"));
  p.draft = opt_bool(j, "is_work_in_progress");
  // The comparison is case-sensitive. "SUPERSEDED" gives 4 and so counts as closed, just like
  // "DECLINED"; an unknown state gives 0, which leaves all three flags below false but still
  // yields a record.
  int32_t mapped = state == "OPEN" ? 1 : state == "MERGED" ? 3 : (state == "DECLINED" || state == "SUPERSEDED") ? 4 : 0;
  p.open = mapped == 1;
  p.merged = mapped == 3;
  p.closed = mapped == 4;
  auto* s = p.detail.mutable_summary();
  set_pull_identity(*s, v1::Forge(3), id, repo);
  s->set_title(title);
  s->set_author(author);
  s->set_state(v1::PullRequestState(mapped));
  s->set_draft(p.draft);
  s->set_comment_count(saturate_u32(comments));
  // An absent time becomes 0, the same value `parse_ts` gives for text it cannot read.
  s->set_updated_unix(updated ? parse_ts(*updated) : 0);
  p.detail.set_body(body);
  p.detail.set_head_sha(head);
  p.detail.set_base_sha(base);
  for (auto& r : reviewers) p.detail.add_reviewers(r);
  return p;
}

Result<std::pair<std::string, std::string>> split_repo(const std::string& repo) {
  return split_two(repo, "Bitbucket repo_id must be in the form workspace/name");
}

// Each half is encoded on its own, so that the slash joining them stays a real path separator.
std::string encode_repo(const std::string& workspace, const std::string& name) {
  return "repositories/" + percent_encode_alnum(workspace) + "/" + percent_encode_alnum(name);
}

// Basic authentication, sent only with both the user name and the app password.
std::vector<std::string> request_headers(const std::optional<std::string>& username,
                                         const std::optional<std::string>& app_password) {
  // Half a pair is not an error: the list is then empty and the adapter works without signing in.
  if (!username || !app_password) return {};
  return {http::basic_authorization(*username, *app_password)};
}

}  // namespace

Result<std::shared_ptr<BitbucketAdapter>> BitbucketAdapter::create(std::optional<std::string> username,
                                                                   std::optional<std::string> app_password,
                                                                   std::optional<std::string> api_base,
                                                                   ForgeContext context) {
  // Both secrets are checked here, before the constructor puts them into a header; building the
  // adapter directly skips these checks.
  if (Result<> ok = check_secret(username, "Bitbucket user name"); !ok.ok()) return std::move(ok).error();
  if (Result<> ok = check_secret(app_password, "Bitbucket app password"); !ok.ok()) return std::move(ok).error();
  Result<ApiBase> base = parse_api_folder(api_base, kDefaultBase, "parsing BITBUCKET_API_BASE");
  if (!base.ok()) return std::move(base).error();
  return pin_checked(std::make_shared<BitbucketAdapter>(std::move(*base), username, app_password, std::move(context)));
}

BitbucketAdapter::BitbucketAdapter(ApiBase base, const std::optional<std::string>& username,
                                   const std::optional<std::string>& app_password, ForgeContext context)
    : RestAdapter(std::move(base), std::move(context), "bitbucket.org", request_headers(username, app_password)) {}

PullListResult BitbucketAdapter::list_pull_requests(const std::string& repo, const std::string& query,
                                                    int32_t state_filter, int32_t) const {
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  // Without a state the forge answers open pull requests only.
  std::string path = encode_repo(parts->first, parts->second) +
                     "/pullrequests?pagelen=50&state=OPEN&state=MERGED&state=DECLINED&state=SUPERSEDED";
  // Bitbucket wraps the list in an object, hence the "values" key. As the path asks for every
  // state, narrowing is left to `state_filter`, which would find no merged or declined entries
  // otherwise.
  return fetch_pulls(
      path, {"requesting bitbucket pull requests", "bitbucket pull requests error", "decoding bitbucket pull requests"},
      "values", [&](const nlohmann::json& j) { return read_pull(j, repo); }, state_filter, query);
}

PullDetailResult BitbucketAdapter::get_pull_request(const std::string& repo, const std::string& pr_id) const {
  // The path is rebuilt from the parsed number, never from the caller's text: "#42" and "+042"
  // both request pull request 42.
  std::optional<uint64_t> number = parse_pr_number(pr_id);
  if (!number) return adapter_error("Bitbucket pull request id must be numeric");
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  std::string path = encode_repo(parts->first, parts->second) + "/pullrequests/" + std::to_string(*number);
  auto pull = fetch_json<FetchedPull>(
      path, {"requesting bitbucket pull request", "bitbucket pull request error", "decoding bitbucket pull request"},
      [&](const nlohmann::json& j) { return read_pull(j, repo); });
  if (!pull.ok()) return std::move(pull).error();
  // Only the message leaves this method; the draft, open, merged and closed flags beside it are
  // dropped.
  return std::optional(std::move(pull->detail));
}

// An empty list is a success, so a status query on such a repository answers OK with no checks
// instead of an error.
CiChecksResult BitbucketAdapter::get_ci_checks(const std::string&, const std::string&) const {
  return std::vector<v1::CiCheck>{};
}

}  // namespace ostrel::gateway::forge::bitbucket
