// Commands whose call answers an OperationProgress reply null on success; a progress that carries
// an error is that error, never a success.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/answer.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands {

// The failure a progress reports, none when it carries no error: Unknown (the operation ran and
// failed), told by its reason, else its code, else `fallback`; a code that names one of the
// core's reasons travels as the reason too.
inline std::optional<Failure> progress_failure(const ::gitclient::v1::OperationProgress& progress,
                                               std::string_view fallback = "operation failed") {
  if (!progress.has_error()) return std::nullopt;
  const auto& e = progress.error();
  std::string text = !e.reason().empty() ? e.reason() : !e.code().empty() ? e.code() : std::string(fallback);
  Failure out = failure_of(ErrorCode::kUnknown, std::move(text));
  if (reason_from_name(e.code()) != ErrorReason::kNone) out.reason = e.code();
  return out;
}

// Sends `request` and answers null, the progress's failure, or the call's failure.
template <class Service, class Req>
void answer_progress(Responder& responder, AppClient<Service>& client,
                     grpc::Status (Service::Stub::*method)(grpc::ClientContext*, const Req&,
                                                           ::gitclient::v1::OperationProgress*),
                     const Req& request) {
  auto r = unary_call(client, method, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return responder.fail(failure_of(*f));
  if (auto failed = progress_failure(std::get<::gitclient::v1::OperationProgress>(r)))
    return responder.fail(std::move(*failed));
  responder.ok(nullptr);
}

}  // namespace ostrel::desktop::commands
