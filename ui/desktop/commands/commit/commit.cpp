#include "commands/commit/commit.h"

#include "commands/answer.h"
#include "commands/frame.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::commit {
namespace v1 = ::gitclient::v1;

Failure commit_failure(const CallFailure& failure) {
  Failure out = failure_of(failure);
  const auto code = failure.status.error_code();
  // The request went out, and the service (or the way to it) broke before it answered: git may
  // have written the commit all the same.
  const bool sent = failure.status.error_message().rfind("Service was not ready", 0) != 0;
  const bool broken = code == grpc::StatusCode::UNAVAILABLE || code == grpc::StatusCode::CANCELLED ||
                      code == grpc::StatusCode::DEADLINE_EXCEEDED || code == grpc::StatusCode::UNKNOWN;
  if (sent && broken) out.message = std::string(kCommitMayHaveLanded) + out.message;
  return out;
}

void git_commit(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(message, args.text("message"), req);
  OSTREL_READ_ARG(description, args.optional_text("description"), req);
  OSTREL_READ_ARG(amend, args.optional_boolean("amend"), req);
  OSTREL_READ_ARG(sign, args.optional_boolean("sign"), req);
  OSTREL_READ_ARG(signoff, args.optional_boolean("signoff"), req);
  v1::CommitRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_message(*message);
  request.set_description(description->value_or(""));
  request.set_amend(amend->value_or(false));
  request.set_sign(sign->value_or(true));  // unlike the other switches, signing is on unless turned off
  request.set_signoff(signoff->value_or(false));
  auto r = unary_call(*app.clients.repository, &v1::RepositoryService::Stub::GitCommit, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(commit_failure(*f));
  req.responder.ok(Json(std::get<v1::CommitResponse>(r).commit_id()));
}

}  // namespace ostrel::desktop::commands::commit
