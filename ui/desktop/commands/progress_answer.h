// Commands whose call answers an OperationProgress reply null on success; a progress that carries
// an error is that error, never a success.
#pragma once

#include <string>

#include "commands/answer.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands {

// The error a progress reports: its reason, else its code; empty when it carries none.
inline std::string progress_error_text(const ::gitclient::v1::OperationProgress& progress) {
  if (!progress.has_error()) return {};
  const auto& e = progress.error();
  if (!e.reason().empty()) return e.reason();
  if (!e.code().empty()) return e.code();
  return "operation failed";
}

// Sends `request` and answers null, the progress's error, or the call's status text.
template <class Service, class Req>
void answer_progress(Responder& responder, AppClient<Service>& client,
                     grpc::Status (Service::Stub::*method)(grpc::ClientContext*, const Req&,
                                                           ::gitclient::v1::OperationProgress*),
                     const Req& request) {
  auto r = unary_call(client, method, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return responder.fail(failure_of(*f));
  std::string error = progress_error_text(std::get<::gitclient::v1::OperationProgress>(r));
  if (!error.empty()) return responder.fail(std::move(error));
  responder.ok(nullptr);
}

}  // namespace ostrel::desktop::commands
