// The common tail of a unary command: a failed call answers its failure, a reply goes
// through the command's own conversion.
#pragma once

#include <utility>
#include <variant>

#include "commands/frame.h"

namespace ostrel::desktop::commands {

// Sends `request` through the client and answers `convert(reply)`, or the call's failure.
template <class Service, class Req, class Resp, class Convert>
void answer_unary(Responder& responder, AppClient<Service>& client,
                  grpc::Status (Service::Stub::*method)(grpc::ClientContext*, const Req&, Resp*), const Req& request,
                  Convert&& convert) {
  auto r = unary_call(client, method, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return responder.fail(failure_of(*f));
  responder.ok(convert(std::get<Resp>(r)));
}

// The same through `parallel_unary_call`, for calls that wait on outside hosts.
template <class Service, class Req, class Resp, class Convert>
void answer_parallel_unary(Responder& responder, ServiceClient<Service>& client,
                           grpc::Status (Service::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                           const Req& request, Convert&& convert) {
  auto r = parallel_unary_call(client, method, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return responder.fail(failure_of(*f));
  responder.ok(convert(std::get<Resp>(r)));
}

// The result object {"message": text} of a fetch, pull, push, merge, rebase or other operation
// the git service answers with a SyncResponse.
inline Json message_object(const ::gitclient::v1::SyncResponse& reply) { return Json{{"message", reply.message()}}; }

// Reads one argument or answers its error: `READ_ARG(value, args.text("repoId"), req)`.
#define OSTREL_READ_ARG(name, expr, req) \
  auto name = (expr);                    \
  if (!name) return (req).responder.fail(failure_of(name.error()))

// A command whose one argument is "repoId": the request naming that repository, answered as
// answer_unary answers it.
template <class Service, class Req, class Resp, class Convert>
void answer_repo_unary(CommandRequest& req, AppClient<Service>& client,
                       grpc::Status (Service::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                       Convert&& convert) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  Req request;
  request.mutable_repo_id()->set_value(*repo_id);
  answer_unary(req.responder, client, method, request, std::forward<Convert>(convert));
}

}  // namespace ostrel::desktop::commands
