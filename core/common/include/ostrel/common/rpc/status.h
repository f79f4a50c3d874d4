// The one conversion from the domain's error model to a gRPC status, used at service boundaries.
// A reason travels in the status details in gRPC's rich error form: a serialized google.rpc.Status
// holding one google.rpc.ErrorInfo (domain "ostrel", reason the name from error.h). Every gRPC
// client can read that form, it rides the call's own trailer, and a forwarder that passes the
// status passes the reason with it.
#pragma once

#include <grpcpp/support/status.h>

#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel {

inline constexpr std::string_view kErrorDomain = "ostrel";

// The details bytes that carry `reason` (empty for kNone). The status's message is left out of
// them: it travels beside them already, and twice would crowd the trailer.
std::string reason_details(ErrorCode code, ErrorReason reason);

// The reason a status carries in its details; kNone when it carries none of ours.
ErrorReason status_reason(const grpc::Status& status);

inline grpc::Status to_grpc_status(const Error& error) {
  return grpc::Status(static_cast<grpc::StatusCode>(error.code), error.message,
                      reason_details(error.code, error.reason));
}

template <class T>
grpc::Status to_grpc_status(const Result<T>& result) {
  return result.ok() ? grpc::Status::OK : to_grpc_status(result.error());
}

}  // namespace ostrel
