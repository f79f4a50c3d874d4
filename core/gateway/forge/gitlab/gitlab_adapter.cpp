/*
 * Turns GitLab's REST replies into the same pull request and CI check records that the GitHub
 * adapter fills, with merge requests as pulls and pipelines as checks. create() checks the token
 * and base address before construction, where the token becomes a header line held by RestAdapter.
 * Each query method builds a relative path and gives it to an inherited fetch helper together with
 * a JSON reader. read_merge_request is shared by the list and the single merge request, so it must
 * cope with fields that just one of them sends. File line counts come from the reply or, failing
 * that, from count_diff_lines.
 */
#include "forge/gitlab/gitlab_adapter.h"

#include <limits>

#include "forge/forge_text.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/forge.h"

namespace ostrel::gateway::forge::gitlab {
namespace {

// The request paths below are relative and start with "projects/", without a leading slash, so the
// base has to supply the slash after v4.
constexpr const char* kDefaultBase = "https://gitlab.com/api/v4/";

// Reads the whole record into locals first and fills the message afterwards. Fields fetched with
// req_text or required must be in the reply; those fetched with optional or an opt_ reader may be
// missing.
FetchedPull read_merge_request(const nlohmann::json& j, const std::string& repo) {
  using namespace read;
  object(j);
  FetchedPull m;
  uint64_t iid = u64(required(j, "iid"));
  std::string title = req_text(j, "title");
  std::string body = opt_text(j, "description").value_or("");
  std::string state = req_text(j, "state");
  std::string updated = req_text(j, "updated_at");
  // "work_in_progress" is the older name of the flag and is consulted only when "draft" is absent;
  // with neither, m.draft keeps its initial value.
  if (const auto* d = optional(j, "draft")) m.draft = boolean(*d);
  else if (const auto* w = optional(j, "work_in_progress")) m.draft = boolean(*w);
  std::string author = req_text(required(j, "author"), "username");
  std::vector<std::string> labels, reviewers;
  if (const auto* l = optional(j, "labels"))
    for (const auto& label : array(*l)) labels.push_back(text(label));
  uint64_t notes = opt_u64(j, "user_notes_count");
  uint64_t commits = opt_u64(j, "commits_count");
  std::string source = req_text(j, "source_branch");
  std::string target = req_text(j, "target_branch");
  std::optional<std::string> sha = opt_text(j, "sha");
  std::string head = sha.value_or(source), base = target;
  if (const auto* refs = optional(j, "diff_refs")) {
    head = req_text(*refs, "head_sha");
    base = req_text(*refs, "base_sha");
  }
  if (const auto* r = optional(j, "reviewers"))
    for (const auto& user : array(*r)) reviewers.push_back(req_text(user, "username"));

  // GitLab's own word is "opened"; "open" is accepted as well. The three flags come from one state
  // word, so at most one of them is true.
  m.open = state == "open" || state == "opened";
  m.merged = state == "merged";
  m.closed = state == "closed";
  // Another state, such as "locked", gives 0. An open draft gives 1 here and is marked by the
  // separate draft flag.
  int32_t mapped = m.open ? 1 : m.merged ? 3 : m.closed ? 4 : 0;
  auto* s = m.detail.mutable_summary();
  set_pull_identity(*s, v1::Forge(2), iid, repo);
  s->set_title(title);
  s->set_author(author);
  s->set_state(v1::PullRequestState(mapped));
  s->set_draft(m.draft);
  for (auto& l : labels) s->add_labels(l);
  s->set_comment_count(saturate_u32(notes));
  s->set_commit_count(saturate_u32(commits));
  s->set_updated_unix(parse_ts(updated));
  m.detail.set_body(body);
  m.detail.set_head_sha(head);
  m.detail.set_base_sha(base);
  for (auto& r : reviewers) m.detail.add_reviewers(r);
  return m;
}

// The message fields are signed 32-bit, so larger counts stop at the top: 3000000000 becomes
// 2147483647. Comparing in 64 bits before the cast keeps the value from turning negative.
int32_t clamp_count(uint64_t v) {
  return v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                        : static_cast<int32_t>(v);
}

// GitLab can be asked for merged requests directly, so 3 and 4 send different words, unlike on
// GitHub. Other values, including 2, send "all".
const char* state_query(int32_t filter) {
  switch (filter) {
    case 1: return "opened";
    case 3: return "merged";
    case 4: return "closed";
    default: return "all";
  }
}

std::vector<std::string> request_headers(const std::optional<std::string>& token) {
  // Without a token no header is sent, rather than one with an empty value.
  if (!token) return {};
  return {"PRIVATE-TOKEN: " + *token};
}

}  // namespace

// Both spellings of cancelled are taken. A word not listed gives 0, so an unfamiliar pipeline
// status is neither a pass nor a failure.
int32_t map_ci_state(const std::string& s) {
  if (s == "pending" || s == "created") return 1;
  if (s == "running") return 2;
  if (s == "success") return 3;
  if (s == "failed") return 4;
  if (s == "skipped") return 5;
  if (s == "manual") return 6;
  if (s == "canceled" || s == "cancelled") return 7;
  return 0;
}

// For the lines "--- a", "+++ b", "@@ -1 +1,2 @@", "-x", "+y", "+z" the result is {2, 1}: the two
// headers are skipped and the hunk line starts with neither sign. An empty diff gives {0, 0}.
std::pair<int32_t, int32_t> count_diff_lines(const std::string& diff) {
  int32_t added = 0, deleted = 0;
  size_t pos = 0;
  while (pos < diff.size()) {
    size_t end = diff.find('\n', pos);
    std::string_view line(diff.data() + pos, (end == std::string::npos ? diff.size() : end) - pos);
    // The space in "+++ " matters: an added line whose text is "++i" appears as "+++i" and still
    // counts. Adding the comparison's result, 1 or 0, stops the counter at INT32_MAX instead of
    // overflowing it.
    if (line.starts_with("+") && !line.starts_with("+++ ")) added += added < INT32_MAX;
    else if (line.starts_with("-") && !line.starts_with("--- ")) deleted += deleted < INT32_MAX;
    // The last line may lack a newline; it has been counted by now, and end + 1 would wrap round
    // to 0 and start the scan again.
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return {added, deleted};
}

Result<std::shared_ptr<GitlabAdapter>> GitlabAdapter::create(std::optional<std::string> token,
                                                             std::optional<std::string> api_base,
                                                             ForgeContext context) {
  // Runs before the constructor puts the token into a header line, and before the address is
  // looked at.
  if (Result<> ok = check_secret(token, "GitLab token"); !ok.ok()) return std::move(ok).error();
  Result<ApiBase> base = parse_api_folder(api_base, kDefaultBase, "parsing GITLAB_API_BASE");
  if (!base.ok()) return std::move(base).error();
  return pin_checked(std::make_shared<GitlabAdapter>(std::move(*base), token, std::move(context)));
}

GitlabAdapter::GitlabAdapter(ApiBase base, const std::optional<std::string>& token, ForgeContext context)
    : RestAdapter(std::move(base), std::move(context), "gitlab.com", request_headers(token)) {}

PullListResult GitlabAdapter::list_pull_requests(const std::string& repo, const std::string& query,
                                                 int32_t state_filter, int32_t) const {
  // Sorted by latest update, so the 50 entries of a page are the most recently touched ones.
  std::string path = "projects/" + gitlab_project_path(repo) + "/merge_requests?state=" + state_query(state_filter) +
                     "&per_page=50&order_by=updated_at&sort=desc";
  return fetch_pulls(
      path, {"requesting merge requests", "GitLab merge requests error", "decoding merge requests"},
      /*list_key=*/nullptr, [&](const nlohmann::json& j) { return read_merge_request(j, repo); }, state_filter, query);
}

PullDetailResult GitlabAdapter::get_pull_request(const std::string& repo, const std::string& pr_id) const {
  // The number is printed back into the path, so the URL holds digits whatever pr_id contained.
  std::optional<uint64_t> iid = parse_pr_number(pr_id);
  if (!iid) return adapter_error("merge request id must be numeric for GitLab adapter");
  std::string path = "projects/" + gitlab_project_path(repo) + "/merge_requests/" + std::to_string(*iid);
  auto mr = fetch_json<FetchedPull>(
      path, {"requesting merge request", "GitLab merge request error", "decoding merge request"},
      [&](const nlohmann::json& j) { return read_merge_request(j, repo); });
  if (!mr.ok()) return std::move(mr).error();
  // Extends the path of the first request and runs only if that one succeeded. If it fails, the
  // whole call fails, so a caller does not mistake a missing file list for an empty one.
  auto files = fetch_json<std::vector<v1::PullRequestFile>>(
      path + "/changes",
      {"requesting merge request changes", "GitLab merge request changes error", "decoding merge request changes"},
      [](const nlohmann::json& j) {
        using namespace read;
        std::vector<v1::PullRequestFile> out;
        for (const auto& change : array(required(j, "changes"))) {
          v1::PullRequestFile f;
          // "old_path" is required because it is the fallback name; a renamed file is listed under
          // its new path.
          std::string old_path = req_text(change, "old_path");
          f.set_path(opt_text(change, "new_path").value_or(old_path));
          // Replies without counts still carry the diff: count its lines instead of claiming 0.
          auto counted = count_diff_lines(opt_text(change, "diff").value_or(""));
          const auto* a = optional(change, "additions");
          const auto* d = optional(change, "deletions");
          // Each side falls back by itself: a reply with "additions" but no "deletions" uses the
          // sent number for one and the counted lines for the other.
          f.set_additions(a ? clamp_count(u64(*a)) : counted.first);
          f.set_deletions(d ? clamp_count(u64(*d)) : counted.second);
          out.push_back(std::move(f));
        }
        return out;
      });
  if (!files.ok()) return std::move(files).error();
  for (auto& f : *files) *mr->detail.add_files() = std::move(f);
  return std::optional(std::move(mr->detail));
}

CiChecksResult GitlabAdapter::get_ci_checks(const std::string& repo, const std::string& reference) const {
  // The reference is a query value here, not a path segment, hence form encoding. Descending ids
  // put the newest pipeline first.
  std::string path = "projects/" + gitlab_project_path(repo) + "/pipelines?sha=" + form_encode(reference) +
                     "&per_page=20&order_by=id&sort=desc";
  return fetch_json<std::vector<v1::CiCheck>>(
      path, {"requesting pipelines", "GitLab pipelines error", "decoding pipelines"}, [](const nlohmann::json& j) {
        using namespace read;
        std::vector<v1::CiCheck> out;
        for (const auto& p : array(j)) {
          v1::CiCheck c;
          std::string id = std::to_string(u64(required(p, "id")));
          c.set_id(id);
          // Pipelines are labelled by number, so id 812 is shown as "Pipeline #812".
          c.set_name("Pipeline #" + id);
          c.set_state(map_ci_state(req_text(p, "status")));
          c.mutable_target_url()->set_value(req_text(p, "web_url"));
          auto ref = opt_text(p, "ref");
          c.set_summary(ref ? "Branch " + *ref : "GitLab pipeline");
          c.set_provider("GitLab Pipeline");
          if (auto t = opt_text(p, "created_at")) c.set_started_unix(parse_ts(*t));
          if (auto t = opt_text(p, "updated_at")) c.set_completed_unix(parse_ts(*t));
          out.push_back(std::move(c));
        }
        return out;
      });
}

}  // namespace ostrel::gateway::forge::gitlab
