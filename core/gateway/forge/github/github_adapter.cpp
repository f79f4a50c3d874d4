/*
 * Turns GitHub's REST replies into the gateway's own pull request and CI check records. create()
 * checks the token and base address, and the header lines built from the token go to RestAdapter
 * once, at construction. The three query methods then check their arguments, build a path and hand
 * it to an inherited fetch helper with a lambda that reads the JSON. read_pull serves both the
 * list and the single pull request, so a field it requires has to be present in both replies. A
 * failed step returns its error at once, before later requests are made.
 */
#include "forge/github/github_adapter.h"

#include "forge/forge_text.h"
#include "forge/pull_record.h"
#include "ostrel/common/encoding.h"

namespace ostrel::gateway::forge::github {
namespace {

constexpr const char* kDefaultBase = "https://api.github.com";

// GitHub's pull record: "merged_at" says merged, a draft is its own open state, and review
// comments count beside the conversation's.
FetchedPull read_pull(const nlohmann::json& j, const std::string& repo) {
  using namespace read;
  PullRecord record = read_pull_record(j);
  // GitHub reports "closed" for merged and for abandoned pull requests alike, so the timestamp is
  // what separates them.
  bool merged = opt_text(j, "merged_at").has_value();
  uint64_t review_comments = opt_u64(j, "review_comments");
  std::vector<std::string> reviewers;
  if (const auto* r = optional(j, "requested_reviewers"))
    for (const auto& user : array(*r)) reviewers.push_back(req_text(user, "login"));

  bool open = record.state == "open";
  bool closed = record.state == "closed";
  // Stays 0 for a state that is neither word. An open draft gives 2, a closed pull with
  // "merged_at" gives 3 and one without gives 4; the draft flag plays no part once the pull is
  // closed.
  int32_t mapped = 0;
  if (open) mapped = record.draft ? 2 : 1;
  else if (closed) mapped = merged ? 3 : 4;
  // Unsigned addition would wrap round to a small count, so the room left is tested first. 5 and 7
  // give 12; UINT64_MAX and 1 stay at UINT64_MAX.
  uint64_t comments = record.comments > UINT64_MAX - review_comments ? UINT64_MAX : record.comments + review_comments;
  FetchedPull p = fetched_pull(record, v1::Forge(1), v1::PullRequestState(mapped), repo, comments);
  // A merged pull carries both closed and merged here, because its state word is still "closed".
  // The GitLab reader's three flags exclude one another instead.
  p.open = open;
  p.closed = closed;
  p.merged = merged;
  for (auto& r : reviewers) p.detail.add_reviewers(r);
  return p;
}

// The query can ask for open, closed or all, so merged (3) and closed (4) both send "closed";
// list_pull_requests passes the filter itself on to fetch_pulls as well. Other values, including
// 2, send "all".
const char* state_query(int32_t filter) {
  switch (filter) {
    case 1: return "open";
    case 3:
    case 4: return "closed";
    default: return "all";
  }
}

Result<std::pair<std::string, std::string>> split_repo(const std::string& repo) {
  return split_two(repo, "GitHub repo_id must be in the form owner/name");
}

// The media type and API version, and the bearer token when there is one.
std::vector<std::string> request_headers(const std::optional<std::string>& token) {
  std::vector<std::string> h{"Accept: application/vnd.github+json", "X-GitHub-Api-Version: 2022-11-28"};
  if (token) h.push_back("Authorization: Bearer " + *token);
  return h;
}

}  // namespace

// The conclusion counts only once the status is "completed"; before that the status alone decides.
// So "in_progress" gives 2 with or without a conclusion, "completed" with "timed_out" gives 4, and
// "completed" with none gives 0. Words not listed also end at 0, so a new one from GitHub shows as
// unknown rather than as a pass or a failure.
int32_t map_ci_state(const std::string& status, const std::optional<std::string>& conclusion) {
  if (status == "queued") return 1;
  if (status == "in_progress") return 2;
  if (status != "completed" || !conclusion) return 0;
  const std::string& c = *conclusion;
  if (c == "success") return 3;
  if (c == "failure" || c == "timed_out") return 4;
  if (c == "skipped") return 5;
  if (c == "neutral" || c == "action_required") return 6;
  if (c == "cancelled") return 7;
  return 0;
}

Result<std::shared_ptr<GithubAdapter>> GithubAdapter::create(std::optional<std::string> token,
                                                             std::optional<std::string> api_base,
                                                             ForgeContext context) {
  // Checked before the constructor joins the token into a header line. It also comes before the
  // address, so with both wrong the token's error is the one reported.
  if (Result<> ok = check_secret(token, "GitHub token"); !ok.ok()) return std::move(ok).error();
  // The default stands in only for a missing api_base; a given value is parsed as it is, even when
  // empty.
  Result<ApiBase> base = parse_api_base(api_base.value_or(kDefaultBase), "parsing GITHUB_API_BASE");
  if (!base.ok()) return std::move(base).error();
  return pin_checked(std::make_shared<GithubAdapter>(std::move(*base), token, std::move(context)));
}

GithubAdapter::GithubAdapter(ApiBase base, const std::optional<std::string>& token, ForgeContext context)
    : RestAdapter(std::move(base), std::move(context), "github.com", request_headers(token)) {}

// The forge argument goes unnamed because read_pull stamps its own forge number. repo is handed to
// read_pull so that each record carries the name the caller used.
PullListResult GithubAdapter::list_pull_requests(const std::string& repo, const std::string& query,
                                                 int32_t state_filter, int32_t) const {
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  return fetch_pulls(
      repos_path(*parts) + "/pulls?state=" + state_query(state_filter) + "&per_page=50",
      {"requesting pull list", "GitHub pull list error", "decoding pull list"}, /*list_key=*/nullptr,
      [&](const nlohmann::json& j) { return read_pull(j, repo); }, state_filter, query);
}

PullDetailResult GithubAdapter::get_pull_request(const std::string& repo, const std::string& pr_id) const {
  // Parsing the id and printing the number again means the path receives plain digits, whatever
  // text pr_id held.
  std::optional<uint64_t> number = parse_pr_number(pr_id);
  if (!number) return adapter_error("pull request id must be numeric for GitHub adapter");
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  std::string pull_path = repos_path(*parts) + "/pulls/" + std::to_string(*number);
  auto pull = fetch_json<FetchedPull>(pull_path,
                                      {"requesting pull request", "GitHub pull request error", "decoding pull request"},
                                      [&](const nlohmann::json& j) { return read_pull(j, repo); });
  if (!pull.ok()) return std::move(pull).error();
  // Asked for only after the pull itself was read, so a failed first request costs no second one.
  auto files = fetch_json<std::vector<v1::PullRequestFile>>(
      pull_path + "/files?per_page=100", {"requesting pull files", "GitHub pull files error", "decoding pull files"},
      [](const nlohmann::json& j) {
        std::vector<v1::PullRequestFile> out;
        for (const auto& item : read::array(j)) {
          v1::PullRequestFile f;
          f.set_path(read::req_text(item, "filename"));
          f.set_additions(read::i32(read::required(item, "additions")));
          f.set_deletions(read::i32(read::required(item, "deletions")));
          f.set_binary(read::req_text(item, "status") == "binary");
          out.push_back(std::move(f));
        }
        return out;
      });
  // A detail without its files would look like a pull request that changes nothing.
  if (!files.ok()) return std::move(files).error();
  for (auto& f : *files) *pull->detail.add_files() = std::move(f);
  return std::optional(std::move(pull->detail));
}

CiChecksResult GithubAdapter::get_ci_checks(const std::string& repo, const std::string& reference) const {
  auto parts = split_repo(repo);
  if (!parts.ok()) return std::move(parts).error();
  // The reference is caller text placed in the middle of the path, hence the encoding before
  // "/check-runs" is added.
  std::string path =
      repos_path(*parts) + "/commits/" + percent_encode_segment(reference, SegmentDots::kept) + "/check-runs";
  return fetch_json<std::vector<v1::CiCheck>>(
      path, {"requesting check runs", "GitHub check runs error", "decoding check runs"}, [](const nlohmann::json& j) {
        using namespace read;
        std::vector<v1::CiCheck> out;
        // Has to precede find(), which returns end() on a JSON value that is not an object; the
        // next test would then take a malformed reply for a commit without checks.
        object(j);
        auto it = j.find("check_runs");
        if (it == j.end()) return out;
        for (const auto& run : array(*it)) {
          v1::CiCheck c;
          c.set_id(std::to_string(u64(required(run, "id"))));
          c.set_name(req_text(run, "name"));
          std::string status = req_text(run, "status");
          // A run still in progress has no conclusion, which reaches map_ci_state as an empty
          // optional.
          c.set_state(map_ci_state(status, opt_text(run, "conclusion")));
          if (auto url = opt_text(run, "details_url")) c.mutable_target_url()->set_value(*url);
          c.set_summary(opt_text(run, "summary").value_or(""));
          // The app's name is preferred, then its slug; "GitHub" remains when the run names no app
          // or the app has neither.
          std::string provider = "GitHub";
          if (const auto* app = optional(run, "app")) {
            if (auto n = opt_text(*app, "name")) provider = *n;
            else if (auto s = opt_text(*app, "slug")) provider = *s;
          }
          c.set_provider(provider);
          // Both times are left unset when absent, so a run that has not finished carries no
          // completion time.
          if (auto t = opt_text(run, "started_at")) c.set_started_unix(parse_ts(*t));
          if (auto t = opt_text(run, "completed_at")) c.set_completed_unix(parse_ts(*t));
          out.push_back(std::move(c));
        }
        return out;
      });
}

}  // namespace ostrel::gateway::forge::github
