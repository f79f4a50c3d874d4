/*
 * Answers the pull-request RPCs by resolving a repository and remote to a forge adapter, calling
 * that adapter and translating its result into a gRPC status and reply. Calls on a single pull
 * request resolve one remote, while List goes through the candidate remotes and merges their
 * answers. Merge has one more step, the policy gate, which must pass before the adapter is called.
 * Create and ApplySuggestion resolve an adapter only to name it in their refusal.
 */
#include "forge/pull_request_service.h"

#include <algorithm>
#include <set>

#include "forge/forge_text.h"
#include "forge/merge_gate.h"
#include "ostrel/common/text.h"

namespace ostrel::gateway::forge {
namespace {

using namespace gitclient::v1;

// Numbers outside the known range become 0, so 6 and -1 are handled like a request that named no
// forge.
int32_t known_forge(int32_t n) { return n >= 0 && n <= 5 ? n : 0; }
int32_t known_state(int32_t n) { return n >= 0 && n <= 4 ? n : 0; }

// The adapter call has already returned by the time this runs, so the reply carries a single,
// final progress record instead of a stream of steps.
void finished(OperationProgress* p, const char* phase) {
  p->set_done(true);
  p->set_seq(1);
  p->set_phase(phase);
  p->set_percent(100);
}

grpc::Status invalid(const char* text) { return {grpc::StatusCode::INVALID_ARGUMENT, text}; }

// Common preparation of the methods that name one pull request.
template <class Req>
std::optional<grpc::Status> check_ids(const Req& r) {
  // The repository is checked first, so a request that lacks both ids is told about repo_id.
  if (!r.has_repo_id()) return invalid("repo_id is required");
  if (!r.has_pr_id()) return invalid("pr_id is required");
  return std::nullopt;
}

template <class Req>
ResolvedForgeRequest resolve_for(const ForgeRuntime& rt, const Req& r) {
  std::optional<std::string> remote;
  // A blank remote stays unset, which makes the resolver fall back to the repository's primary
  // remote.
  if (!is_blank(r.pr_id().remote())) remote = r.pr_id().remote();
  return resolve_repo_forge_request(rt, r.repo_id().value(), remote, known_forge(r.pr_id().forge_hint()));
}

}  // namespace

grpc::Status map_adapter_error(const Error& error) {
  // The cast relies on Error codes being numbered like gRPC status codes.
  return {static_cast<grpc::StatusCode>(error.code), error.message};
}

// Cursor "40" with size 20 gives the window 40 to 60. The end may lie past the list, so callers
// have to clamp it.
PageWindow page_window(const ListRequest& request) {
  uint64_t offset = 0, size = 20;
  if (request.has_page()) {
    offset = parse_pr_number(request.page().cursor()).value_or(0);
    // parse_pr_number strips "#"; a cursor never carries one.
    if (!request.page().cursor().empty() && request.page().cursor().front() == '#') offset = 0;
    size = request.page().size() == 0 ? 20 : request.page().size();
  }
  uint64_t end = offset > UINT64_MAX - size ? UINT64_MAX : offset + size;
  return {offset, end};
}

grpc::Status PullRequestProxy::Create(grpc::ServerContext*, const CreateRequest* request, CreateResponse*) {
  if (!request->has_repo_id()) return invalid("repo_id is required");
  // A placeholder number would look like a pull request that exists on the forge.
  ResolvedForgeRequest resolved =
      resolve_repo_forge_request(runtime_, request->repo_id().value(), std::nullopt, known_forge(request->forge()));
  // The adapter is resolved only so that the refusal can name it.
  return map_adapter_error(unsupported_operation("create", resolved.adapter->name()));
}

// Collects from the candidate remotes, drops duplicates, sorts, and only then cuts the page. Each
// page therefore asks the forges again, and a cursor is just a position in the freshly sorted
// list.
grpc::Status PullRequestProxy::List(grpc::ServerContext*, const ListRequest* request, ListResponse* reply) {
  if (!request->has_repo_id()) return invalid("repo_id is required");
  int32_t forge = known_forge(request->forge());
  int32_t state = known_state(request->state_filter());
  const std::string& repo_id = request->repo_id().value();
  std::vector<PullRequestDetail> result;
  // Two remotes can point at the same repository; this set keeps their shared pull requests from
  // being listed twice.
  std::set<std::string> seen;
  std::optional<grpc::Status> last_failure;
  for (const auto& remote : remote_candidates(*runtime_.remotes, repo_id, forge)) {
    ResolvedForgeRequest resolved = resolve_repo_forge_request(runtime_, repo_id, remote, forge);
    auto listed = resolved.adapter->list_pull_requests(resolved.repo_path, request->query(), state, resolved.forge);
    if (!listed.ok()) {
      // One failing remote does not hide what the others returned. The failure is reported only if
      // nothing at all was collected, and then the last one wins.
      last_failure = map_adapter_error(listed.error());
      continue;
    }
    for (auto& pr : *listed) {
      // Stamps the remote into the id, so that a client sending this id back reaches the same
      // remote through resolve_for.
      if (resolved.remote_name && pr.has_summary() && pr.summary().has_id())
        pr.mutable_summary()->mutable_id()->set_remote(*resolved.remote_name);
      std::string key;
      if (pr.has_summary()) {
        const auto& s = pr.summary();
        std::string repo = s.has_repo_id() && !is_blank(s.repo_id().value()) ? s.repo_id().value() : resolved.repo_path;
        // For forge 1, repository "team/app" and id "17" the key is "1:team/app:17". The remote is
        // left out on purpose of the match: the copy from the earlier candidate is kept.
        key = std::to_string(s.forge()) + ":" + repo + ":" + (s.has_id() ? s.id().value() : "");
      } else {
        key = std::to_string(resolved.forge) + ":" + resolved.repo_path + ":";
      }
      if (seen.insert(key).second) result.push_back(std::move(pr));
    }
  }
  if (result.empty() && last_failure) return *last_failure;
  // Newest first. Stability keeps candidate order among equal timestamps, and an entry without a
  // summary compares as time 0.
  std::stable_sort(result.begin(), result.end(), [](const PullRequestDetail& a, const PullRequestDetail& b) {
    return a.summary().updated_unix() > b.summary().updated_unix();
  });
  PageWindow w = page_window(*request);
  uint64_t n = result.size();
  // An offset past the end runs no iteration and gives an empty page. Entries without a summary
  // use up a place in the window but are not sent.
  for (uint64_t i = w.offset; i < std::min(w.end, n); ++i)
    if (result[i].has_summary()) *reply->add_items() = result[i].summary();
  auto* page = reply->mutable_page();
  page->set_has_more(w.end < n);
  // With 45 results, cursor "20" and size 20, items 20 to 39 are sent and the next cursor is "40";
  // that page ends the list, since 60 is not below 45.
  page->set_next_cursor(w.end < n ? std::to_string(w.end) : "");
  return grpc::Status::OK;
}

grpc::Status PullRequestProxy::View(grpc::ServerContext*, const ViewRequest* request, ViewResponse* reply) {
  if (auto bad = check_ids(*request)) return *bad;
  ResolvedForgeRequest resolved = resolve_for(runtime_, *request);
  auto detail = resolved.adapter->get_pull_request(resolved.repo_path, request->pr_id().value());
  if (!detail.ok()) return map_adapter_error(detail.error());
  // Two layers are checked: the call succeeded above, yet it may still hold no pull request.
  if (!*detail) return {grpc::StatusCode::NOT_FOUND, "pull request not found"};
  PullRequestDetail& d = **detail;
  if (resolved.remote_name && d.has_summary() && d.summary().has_id())
    d.mutable_summary()->mutable_id()->set_remote(*resolved.remote_name);
  *reply->mutable_pull_request() = std::move(d);
  return grpc::Status::OK;
}

grpc::Status PullRequestProxy::Comment(grpc::ServerContext*, const CommentRequest* request, CommentResponse* reply) {
  if (auto bad = check_ids(*request)) return *bad;
  ResolvedForgeRequest resolved = resolve_for(runtime_, *request);
  if (Result<> done = resolved.adapter->comment(resolved.repo_path, request->pr_id().value(), *request); !done.ok())
    return map_adapter_error(done.error());
  // Progress is filled in only after the adapter succeeded; an error returns with the reply
  // untouched.
  finished(reply->mutable_progress(), "comment");
  return grpc::Status::OK;
}

grpc::Status PullRequestProxy::Suggest(grpc::ServerContext*, const SuggestRequest* request, SuggestResponse* reply) {
  if (auto bad = check_ids(*request)) return *bad;
  ResolvedForgeRequest resolved = resolve_for(runtime_, *request);
  if (Result<> done = resolved.adapter->suggest(resolved.repo_path, request->pr_id().value(), *request); !done.ok())
    return map_adapter_error(done.error());
  finished(reply->mutable_progress(), "suggest");
  return grpc::Status::OK;
}

grpc::Status PullRequestProxy::Review(grpc::ServerContext*, const ReviewRequest* request, ReviewResponse* reply) {
  if (auto bad = check_ids(*request)) return *bad;
  ResolvedForgeRequest resolved = resolve_for(runtime_, *request);
  if (Result<> done = resolved.adapter->review(resolved.repo_path, request->pr_id().value(), *request); !done.ok())
    return map_adapter_error(done.error());
  finished(reply->mutable_progress(), "review");
  return grpc::Status::OK;
}

grpc::Status PullRequestProxy::Merge(grpc::ServerContext*, const MergeRequest* request, MergeResponse* reply) {
  if (auto bad = check_ids(*request)) return *bad;
  ResolvedForgeRequest resolved = resolve_for(runtime_, *request);
  // The gate must come before the adapter's merge, as a refusal afterwards could no longer hold
  // the merge back. Its status is returned as it is.
  if (grpc::Status gate = enforce_merge_policy(policy_.get(), *request, request->repo_id().value()); !gate.ok())
    return gate;
  if (Result<> done = resolved.adapter->merge(resolved.repo_path, request->pr_id().value(), *request); !done.ok())
    return map_adapter_error(done.error());
  finished(reply->mutable_progress(), "merge");
  return grpc::Status::OK;
}

grpc::Status PullRequestProxy::ApplySuggestion(grpc::ServerContext*, const ApplySuggestionRequest* request,
                                               ApplySuggestionResponse*) {
  // Nothing applies the suggestion; a finished progress would claim that something did.
  ResolvedForgeRequest resolved = resolve_for(runtime_, *request);
  return map_adapter_error(unsupported_operation("apply_suggestion", resolved.adapter->name()));
}

}  // namespace ostrel::gateway::forge
