// The one conversion from the domain's error model to a gRPC status, used at service boundaries.
#pragma once

#include <grpcpp/support/status.h>

#include "ostrel/common/error.h"

namespace ostrel {

inline grpc::Status to_grpc_status(const Error& error) {
  return grpc::Status(static_cast<grpc::StatusCode>(error.code), error.message);
}

template <class T>
grpc::Status to_grpc_status(const Result<T>& result) {
  return result.ok() ? grpc::Status::OK : to_grpc_status(result.error());
}

}  // namespace ostrel
