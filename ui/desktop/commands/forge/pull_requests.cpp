/*
 * Serves the pull-request commands by reading the arguments, filling one request and turning the
 * reply into JSON. The handlers that name a single pull request share fill_ids, so the defaults
 * for the remote agree. Merge, review and comment finish in answer_progress, because a reply that
 * arrives can still carry the forge's refusal. List and view go through summarize_pr, so a pull
 * request without an id never reaches the interface.
 */
#include "commands/forge/pull_requests.h"

#include "commands/answer.h"
#include "commands/progress_answer.h"
#include "commands/forge/records.h"
#include "commands/record.h"
#include "ostrel/common/text.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::forge {
namespace v1 = ::gitclient::v1;

namespace {

// An optional 32-bit integer: absent or null gives the default.
Result<std::int32_t> i32_or(const Args& args, const Json& object, std::string_view key, std::int32_t fallback) {
  // Looks at the raw object first, so that only a missing or null value takes the default. A
  // present value of the wrong kind still goes to args.i32 and is not hidden by the fallback.
  auto it = object.find(std::string(key));
  if (it == object.end() || it->is_null()) return fallback;
  return args.i32(key);
}

// The enumeration arguments are refused outside their range instead of being sent as another
// value: a merge with a method nobody chose must not run.
Result<std::int32_t> ranged(const Args& args, const Json& object, std::string_view key, std::string_view command,
                            std::optional<std::int32_t> fallback, std::int32_t max) {
  // Without a fallback the argument is required. The fallback passes through the same range check
  // as a given value.
  Result<std::int32_t> v = fallback ? i32_or(args, object, key, *fallback) : args.i32(key);
  if (!v) return v;
  // Both ends are allowed: with a max of 4, the values 0 and 4 pass while -1 and 5 are refused.
  if (*v < 0 || *v > max)
    return Error{ErrorCode::kInvalidArgument, arg_error(key, command,
                                                        "invalid value: integer `" + std::to_string(*v) +
                                                            "`, expected 0 to " + std::to_string(max))};
  return v;
}

// Filled by position as {repo, pull request}. Both members are strings, so swapping them would
// compile and address the wrong thing.
struct PrRef {
  std::string repo_id;
  std::string pr_id;
};

// Writes into messages owned by the request. The hint and remote travel with the pull request's
// id, and a missing remote becomes "origin".
void fill_ids(const PrRef& ref, std::int32_t forge_hint, const std::optional<std::string>& remote, v1::RepoId* repo,
              v1::PullRequestId* pr) {
  repo->set_value(ref.repo_id);
  pr->set_value(ref.pr_id);
  pr->set_forge_hint(static_cast<v1::Forge>(forge_hint));
  pr->set_remote(remote.value_or("origin"));
}

// Answers null for a reply whose progress carries no error, the error otherwise.
template <class Resp>
void answer_progress(Responder& responder, CallResult<Resp> r) {
  // The call's own failure must be handled first, since no reply exists to read progress from. The
  // template lets the merge, review and comment replies share this, needing only a progress()
  // member.
  if (auto* f = std::get_if<CallFailure>(&r)) return responder.fail(failure_of(*f));
  const auto& reply = std::get<Resp>(r);
  if (auto e = progress_failure(reply.progress())) return responder.fail(std::move(*e));
  responder.ok(nullptr);
}

}  // namespace

void list(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(query, args.optional_text("query"), req);
  // The state filter and the forge both fall back to 0 when not given.
  OSTREL_READ_ARG(state_filter, i32_or(args, req.args, "stateFilter", 0), req);
  OSTREL_READ_ARG(forge, i32_or(args, req.args, "forge", 0), req);
  v1::ListRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_forge(static_cast<v1::Forge>(*forge));
  request.set_query(query->value_or(""));
  request.set_state_filter(static_cast<v1::PullRequestState>(*state_filter));
  // Asks for a single page of 50 from cursor "0"; the handler does not follow further pages, so
  // the answer is that one page.
  request.mutable_page()->set_size(50);
  request.mutable_page()->set_cursor("0");
  answer_parallel_unary(req.responder, *app.clients.pull_request, &v1::PullRequestService::Stub::List, request,
                        [](const v1::ListResponse& reply) {
                          Json out = Json::array();
                          for (const auto& item : reply.items())
                            if (auto s = summarize_pr(item)) out.push_back(to_json(*s));
                          return out;
                        });
}

void view(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(pr_id, args.text("prId"), req);
  OSTREL_READ_ARG(hint, i32_or(args, req.args, "forgeHint", 0), req);
  OSTREL_READ_ARG(remote, args.optional_text("remote"), req);
  v1::ViewRequest request;
  fill_ids({*repo_id, *pr_id}, *hint, *remote, request.mutable_repo_id(), request.mutable_pr_id());
  // The diff text is not requested, as the detail payload has no field for it; files are described
  // by path, line counts and a binary flag.
  request.set_include_diff(false);
  auto r = parallel_unary_call(*app.clients.pull_request, &v1::PullRequestService::Stub::View, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  // A non-const reference, so that the pull request can be moved into detail_payload instead of
  // copied.
  auto& reply = std::get<v1::ViewResponse>(r);
  // An absent pull request is reported as not found, whereas one that arrives without a usable
  // summary is an internal error, because the reply itself is incomplete.
  if (!reply.has_pull_request()) return req.responder.fail(failure_of(ErrorCode::kNotFound, "pull request not found"));
  auto detail = detail_payload(std::move(*reply.mutable_pull_request()));
  if (!detail) return req.responder.fail(failure_of(ErrorCode::kInternal, "pull request missing summary"));
  req.responder.ok(std::move(*detail));
}

void merge(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(pr_id, args.text("prId"), req);
  // The method has no default: a merge must name one from 0 to 4, or the command fails before
  // anything is sent.
  OSTREL_READ_ARG(method, ranged(args, req.args, "method", req.name, std::nullopt, 4), req);
  OSTREL_READ_ARG(delete_branch, args.optional_boolean("deleteBranch"), req);
  OSTREL_READ_ARG(allow_unsafe, args.optional_boolean("allowUnsafe"), req);
  OSTREL_READ_ARG(title, args.optional_text("commitTitle"), req);
  OSTREL_READ_ARG(body, args.optional_text("commitBody"), req);
  OSTREL_READ_ARG(hint, i32_or(args, req.args, "forgeHint", 0), req);
  OSTREL_READ_ARG(remote, args.optional_text("remote"), req);
  v1::MergeRequest request;
  fill_ids({*repo_id, *pr_id}, *hint, *remote, request.mutable_repo_id(), request.mutable_pr_id());
  request.set_method(static_cast<v1::MergeMethod>(*method));
  // Both switches are false unless the caller sets them, so deleting the branch and allowing an
  // unsafe merge are explicit choices.
  request.set_delete_branch(delete_branch->value_or(false));
  request.set_allow_unsafe(allow_unsafe->value_or(false));
  request.set_commit_title(title->value_or(""));
  request.set_commit_body(body->value_or(""));
  answer_progress(req.responder,
                  parallel_unary_call(*app.clients.pull_request, &v1::PullRequestService::Stub::Merge, request));
}

void review(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(pr_id, args.text("prId"), req);
  // Unlike the merge method, the action may be left out and is then sent as 1; a given value must
  // lie between 0 and 3.
  OSTREL_READ_ARG(action, ranged(args, req.args, "action", req.name, 1, 3), req);
  OSTREL_READ_ARG(body, args.optional_text("body"), req);
  OSTREL_READ_ARG(hint, i32_or(args, req.args, "forgeHint", 0), req);
  OSTREL_READ_ARG(remote, args.optional_text("remote"), req);
  v1::ReviewRequest request;
  fill_ids({*repo_id, *pr_id}, *hint, *remote, request.mutable_repo_id(), request.mutable_pr_id());
  request.set_action(static_cast<v1::ReviewAction>(*action));
  // A review may come without text, so a missing body is sent as an empty one; comment requires
  // its body.
  request.set_body(body->value_or(""));
  answer_progress(req.responder,
                  parallel_unary_call(*app.clients.pull_request, &v1::PullRequestService::Stub::Review, request));
}

void comment(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(pr_id, args.text("prId"), req);
  OSTREL_READ_ARG(body, args.text("body"), req);
  OSTREL_READ_ARG(hint, i32_or(args, req.args, "forgeHint", 0), req);
  OSTREL_READ_ARG(remote, args.optional_text("remote"), req);
  // Refuses a body of nothing but white space before the gateway is called. An accepted body is
  // sent as given, without trimming.
  if (is_blank(*body)) return req.responder.fail(invalid_argument_failure("Comment body is required"));
  v1::CommentRequest request;
  fill_ids({*repo_id, *pr_id}, *hint, *remote, request.mutable_repo_id(), request.mutable_pr_id());
  request.set_body(*body);
  answer_progress(req.responder,
                  parallel_unary_call(*app.clients.pull_request, &v1::PullRequestService::Stub::Comment, request));
}

// Works on its own copy so that strings can be moved out. The id is tested first because the
// value, hint and remote are read from it.
std::optional<PullRequestSummaryPayload> summarize_pr(v1::PullRequestSummary s) {
  if (!s.has_id()) return std::nullopt;
  PullRequestSummaryPayload out;
  out.id = std::move(*s.mutable_id()->mutable_value());
  // Still valid after the move above, which emptied only the id's value string.
  out.forge_hint = static_cast<std::int32_t>(s.id().forge_hint());
  out.remote = std::move(*s.mutable_id()->mutable_remote());
  out.title = std::move(*s.mutable_title());
  out.author = std::move(*s.mutable_author());
  out.state = static_cast<std::int32_t>(s.state());
  out.draft = s.draft();
  for (auto& l : *s.mutable_labels()) out.labels.push_back(std::move(l));
  out.comment_count = s.comment_count();
  out.commit_count = s.commit_count();
  out.updated_unix = s.updated_unix();
  return out;
}

// Builds the object by hand around the record payloads. The summary is settled before anything
// else, so a detail without one returns nothing instead of a partial object.
std::optional<Json> detail_payload(v1::PullRequestDetail d) {
  if (!d.has_summary()) return std::nullopt;
  auto summary = summarize_pr(d.summary());
  if (!summary) return std::nullopt;
  Json out = Json::object();
  out["summary"] = to_json(*summary);
  out["body"] = d.body();
  out["head_sha"] = d.head_sha();
  out["base_sha"] = d.base_sha();
  Json reviewers = Json::array();
  for (const auto& r : d.reviewers()) reviewers.push_back(r);
  out["reviewers"] = std::move(reviewers);
  Json files = Json::array();
  for (const auto& f : d.files())
    files.push_back(to_json(PullRequestFilePayload{f.path(), f.additions(), f.deletions(), f.binary()}));
  out["files"] = std::move(files);
  Json threads = Json::array();
  for (const auto& t : d.threads()) {
    PullRequestThreadPayload p;
    p.id = t.id();
    p.resolved = t.resolved();
    if (t.has_anchor()) {
      p.path = t.anchor().path();
      p.line = t.anchor().line();
      p.side = static_cast<std::int32_t>(t.anchor().side());
    }
    // Comments keep the reply's order within their thread.
    for (const auto& c : t.comments())
      p.comments.push_back(PullRequestCommentPayload{c.id(), c.author(), c.body(), c.pending(), c.created_unix()});
    threads.push_back(to_json(p));
  }
  out["threads"] = std::move(threads);
  return out;
}

}  // namespace ostrel::desktop::commands::forge
