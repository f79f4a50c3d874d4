/*
 * Answers the interface's requests for a commit's CI checks and for a re-run of one check by
 * calling the gateway's CI service. get_status maps the reply's checks through map_ci_check into a
 * JSON array, while rerun answers null on success.
 */
#include "commands/forge/ci_checks.h"

#include "commands/answer.h"
#include "commands/forge/pull_requests.h"
#include "commands/progress_answer.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::forge {
namespace v1 = ::gitclient::v1;

namespace {

// Takes a pointer so that the text can be moved out; the caller's string must not be read
// afterwards.
std::optional<std::string> unless_empty(std::string* text) {
  if (text->empty()) return std::nullopt;
  return std::move(*text);
}

// Zero stands for a time that was not given, so it becomes absent instead of showing as the start
// of 1970.
std::optional<std::uint64_t> unless_zero(std::uint64_t v) {
  if (v == 0) return std::nullopt;
  return v;
}

}  // namespace

void get_status(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(sha, args.optional_text("sha"), req);
  v1::GetStatusRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  // Without a sha the request asks about HEAD.
  request.set_sha(sha->value_or("HEAD"));
  answer_parallel_unary(req.responder, *app.clients.ci, &v1::CiService::Stub::GetStatus, request,
                        [](const v1::GetStatusResponse& reply) {
                          Json out = Json::array();
                          for (const auto& c : reply.checks()) out.push_back(to_json(map_ci_check(c)));
                          return out;
                        });
}

void rerun(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(check_id, args.text("checkId"), req);
  v1::ReRunRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_check_id(*check_id);
  // Failure can come from the call itself or from the progress in a reply that did arrive, so both
  // are checked before answering.
  auto r = parallel_unary_call(*app.clients.ci, &v1::CiService::Stub::ReRun, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  // A re-run the forge refused is not a success.
  if (auto e = progress_failure(std::get<v1::ReRunResponse>(r).progress())) return req.responder.fail(std::move(*e));
  req.responder.ok(nullptr);
}

// Takes the message by value because its strings are moved out; get_status passes a const element,
// which is copied first.
CiCheckPayload map_ci_check(v1::CiCheck c) {
  CiCheckPayload out;
  out.id = std::move(*c.mutable_id());
  out.name = std::move(*c.mutable_name());
  out.provider = unless_empty(c.mutable_provider());
  out.summary = unless_empty(c.mutable_summary());
  out.state = c.state();
  // A check without a link leaves target_url absent, not empty.
  if (c.has_target_url()) out.target_url = std::move(*c.mutable_target_url()->mutable_value());
  out.started_unix = unless_zero(c.started_unix());
  out.completed_unix = unless_zero(c.completed_unix());
  return out;
}

}  // namespace ostrel::desktop::commands::forge
